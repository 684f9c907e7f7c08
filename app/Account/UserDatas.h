#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

#include <QJsonObject>
#include <QString>

namespace app {

// The signed-in account and the two capture switches. One shared account serves the process;
// it is archived to "cameraaccount.data" in the documents folder so that a signed-in worker stays
// signed in across restarts. Sign-out replaces the shared object, so callers fetch sharedMemory()
// each time they need the account.
//
// The session id of the sign-in reply is kept in memory only; the archive never holds it.
class UserDatas {
public:
    using Text = std::optional<QString>;

    UserDatas() = default;
    UserDatas(const UserDatas& other);
    UserDatas& operator=(const UserDatas&) = delete;

    // The shared account: on first use decoded from the archive (an empty account when there is
    // none, or when it cannot be read), then sent addobserve.
    static std::shared_ptr<UserDatas> sharedMemory();
    // Forgets the shared account, so that the next sharedMemory() reads the archive again as a
    // relaunch does.
    static void unloadShared();
    // The account the archive holds now (an empty one when there is none or it cannot be read).
    static std::shared_ptr<UserDatas> loadArchived();
    static QString archivePath();

    Text userid() const;
    void setUserid(const Text& value);
    Text username() const;
    void setUsername(const Text& value);
    Text realname() const;
    void setRealname(const Text& value);
    Text sessionid() const;
    void setSessionid(const Text& value);
    // The switches are also read on the camera's threads.
    bool cropImgeAuto() const { return cropImgeAuto_.load(); }
    void setCropImgeAuto(bool on) { cropImgeAuto_.store(on); }
    bool imageBlackAuto() const { return imageBlackAuto_.load(); }
    void setImageBlackAuto(bool on) { imageBlackAuto_.store(on); }

    void addobserve() {}
    // Archives the account to the archive file, replacing it atomically (readable by its owner
    // only). Returns whether the file was written.
    bool save(const UserDatas& account) const;
    // Takes the "responseData" object of a sign-in reply into the shared account, turns both
    // switches on and archives it.
    void saveLogin(const QJsonObject& data);
    // Deletes the archive, replaces the shared account by an empty one and archives that.
    void resetaccount();

    std::unique_ptr<UserDatas> copy() const { return std::make_unique<UserDatas>(*this); }
    bool operator==(const UserDatas& other) const;
    size_t hash() const;
    QString description() const;

    // The archive's contents for an account, and the account an archive holds (nothing when the
    // bytes are not an account archive).
    static QByteArray encode(const UserDatas& account);
    static std::unique_ptr<UserDatas> decode(const QByteArray& bytes);

private:
    mutable std::mutex mutex_;
    Text userid_, username_, realname_, sessionid_;
    std::atomic<bool> cropImgeAuto_{false};
    std::atomic<bool> imageBlackAuto_{false};
};

} // namespace app
