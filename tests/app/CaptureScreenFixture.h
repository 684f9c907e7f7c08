#pragma once

// The capture screen of one order on a scripted camera, a scripted photo library and a scripted
// server on 127.0.0.1, in a shown window under the app's navigation controller, with pages made
// in the store by the test. The account, the server address, the network state and the shared
// library are put back afterwards; the account starts unarchived with user id 7.

#include <gtest/gtest.h>

#include <memory>

#include <QJsonObject>

#include "Account/UserDatas.h"
#include "Base/VdNavigationController.h"
#include "Capture/BottomCollectView.h"
#include "Capture/CameraSessionView.h"
#include "Capture/TakePDfViewController.h"
#include "Network/NetworkModel.h"
#include "Network/ServerBaseURL.h"
#include "PageStoreSupport.h"
#include "ScriptedCamera.h"
#include "ScriptedHttpServer.h"
#include "ScriptedPhotoLibrary.h"
#include "ScriptedRectangleDetector.h"
#include "platform/capture/CameraBackend.h"
#include "platform/net/HttpSession.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/Window.h"
#include "support/TestEnvironment.h"

namespace apptest {

class CaptureScreenFixture {
public:
    static inline const QString kOrder = QStringLiteral("capture-screen-order");

    explicit CaptureScreenFixture(const QString& profile = QStringLiteral("iphone"),
                                  plat::ScriptedCamera::Capabilities caps = plat::ScriptedCamera::Capabilities())
        : screen_(profile)
    {
        app::HlUDIDTools::deleteALLWithGrop(kOrder);
        plat::RectangleDetector::setShared(std::make_unique<plat::ScriptedRectangleDetector>());
        plat::setCameraFactory([this, caps] {
            auto device = std::make_unique<plat::ScriptedCamera>(caps);
            camera = device.get();
            return device;
        });
        auto library = std::make_unique<plat::ScriptedPhotoLibrary>();
        this->library = library.get();
        plat::PhotoLibrary::setShared(std::move(library));

        QFile::remove(app::UserDatas::archivePath());
        app::UserDatas::unloadShared();
        account = app::UserDatas::sharedMemory();
        account->setUserid(QStringLiteral("7"));

        EXPECT_TRUE(server.listen());
        savedBaseUrl = app::serverBaseURL();
        app::setServerBaseURL(server.baseUrl());
        app::NetworkModel::sharedNetworkModel().setHttpsession(app::NetworkModel::makeHttpSession());
    }

    ~CaptureScreenFixture()
    {
        delete window;
        testenv::drainMainQueue();
        plat::ProgressOverlay::dismiss();
        plat::setCameraFactory({});
        plat::PhotoLibrary::setShared(nullptr);
        plat::RectangleDetector::setShared(nullptr);
        app::NetworkModel::sharedNetworkModel().setHttpsession(nullptr);
        app::NetworkModel::sharedNetworkModel().setNetworkStats(app::NetworkModel::NotDetermined);
        app::setServerBaseURL(savedBaseUrl);
        QFile::remove(app::UserDatas::archivePath());
        app::UserDatas::unloadShared();
        app::HlUDIDTools::deleteALLWithGrop(kOrder);
    }

    // Saves a page of one colour; returns its name.
    QString savePage(QColor colour)
    {
        const QString name = app::HlUDIDTools::newPageName(kOrder);
        EXPECT_TRUE(app::HlUDIDTools::SaveImageBigAndSmal(plat::Image(pagestoretest::solidPicture(QSize(600, 848), colour)),
                                                          kOrder, name));
        return name;
    }

    // Opens the screen (after the pages are saved) and waits until its camera runs.
    void open()
    {
        screen = new app::TakePDfViewController();
        screen->setOrdermodel(
            *app::OrderModel::fromJson(QJsonObject{{"id", kOrder}, {"car_number", QStringLiteral("粤B12345")}}));
        window = testenv::showInWindow(new app::VdNavigationController(screen));
        ASSERT_TRUE(testenv::waitUntil([&] { return camera && cameraRunning(); }));
    }

    app::CameraSessionView* cameraView() const { return screen->rectangleCameraView(); }
    app::BottomCollectView* strip() const { return cameraView()->bottomview(); }
    bool cameraRunning() const { return camera->isRunning(); }

    // The strip's pages and ticks, as "name" or "name✓".
    QStringList stripState() const
    {
        QStringList state;
        for (const app::ImgModelRef& entry : strip()->imagenamearray())
            state << entry->imagename + (entry->checked ? QStringLiteral("✓") : QString());
        return state;
    }

    // The message of the alert the screen presents, or empty.
    QString alertMessage() const
    {
        auto* alert = qobject_cast<plat::AlertController*>(screen->presentedViewController());
        return alert ? alert->message() : QString();
    }

    static plat::ProgressOverlay* overlay() { return plat::ProgressOverlay::shared(); }

    testenv::ScreenProfileScope screen_;
    testenv::ScriptedHttpServer server;
    plat::ScriptedCamera* camera = nullptr;
    plat::ScriptedPhotoLibrary* library = nullptr;
    std::shared_ptr<app::UserDatas> account;
    QString savedBaseUrl;
    app::TakePDfViewController* screen = nullptr;
    plat::Window* window = nullptr;
};

} // namespace apptest
