/*
 * Implements the update check: it reads the running build number, fetches the manifest through the
 * shared session with local caching turned off, and lets UpdateManifest::offerFrom decide. Only a
 * newer build produces an UpdateAlert carrying the offer's texts and forced flag.
 */
#include "Base/UpdateAlert.h"
#include "Network/NetworkModel.h"
#include "Network/UpdateManifest.h"
#include "platform/core/Bundle.h"
#include "platform/net/HttpSession.h"

namespace app {

void NetworkModel::checkUpdate()
{
    // Read before the request and copied into the completion, where it is compared with the
    // manifest's build number.
    const QString runningBuild = plat::Bundle::infoValue(QStringLiteral("CFBundleVersion")).toString();
    plat::HttpSession& session = httpsession();
    session.setIgnoresLocalCache(true);
    session.get(
        QUrl(updateManifestURL()), {},
        [runningBuild](const plat::HttpResult& result) {
            if (!result.ok())
                return;
            const std::optional<UpdateOffer> offer = UpdateManifest::offerFrom(result.json, runningBuild);
            if (!offer)
                return;
            auto* alert = new UpdateAlert();
            alert->show(offer->versionName, offer->note, offer->url, offer->forced);
        },
        this);
}

} // namespace app
