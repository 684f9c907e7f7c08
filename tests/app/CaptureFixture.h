#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "Account/UserDatas.h"
#include "Capture/CameraSessionView.h"
#include "ScriptedCamera.h"
#include "ScriptedRectangleDetector.h"
#include "platform/ui/Window.h"
#include "support/TestEnvironment.h"
#include <QJsonObject>

namespace apptest {

// A capture view on a scripted camera and a scripted detector, in a shown window; the account's
// switches are set by the test and put back afterwards.
class CaptureFixture {
public:
    explicit CaptureFixture(const QString& profile = QStringLiteral("iphone"))
        : CaptureFixture(profile, plat::ScriptedCamera::Capabilities())
    {
    }
    CaptureFixture(const QString& profile, plat::ScriptedCamera::Capabilities caps)
        : window(profile)
    {
        auto detector = std::make_unique<plat::ScriptedRectangleDetector>();
        this->detector = detector.get();
        plat::RectangleDetector::setShared(std::move(detector));
        account = app::UserDatas::sharedMemory();
        savedCrop = account->cropImgeAuto();
        savedEnhance = account->imageBlackAuto();
        account->setCropImgeAuto(true);
        auto device = std::make_unique<plat::ScriptedCamera>(caps);
        camera = device.get();
        const app::OrderModel order = *app::OrderModel::fromJson(
            QJsonObject{{"id", QStringLiteral("capture-test")}, {"car_number", QStringLiteral("粤B12345")}});
        view = new app::CameraSessionView(window->bounds(), order, std::move(device));
        window->addSubview(view);
        view->show();
    }
    ~CaptureFixture()
    {
        delete view;
        testenv::drainMainQueue();
        plat::RectangleDetector::setShared(nullptr);
        account->setCropImgeAuto(savedCrop);
        account->setImageBlackAuto(savedEnhance);
    }

    // Hands the frame over and waits until the view has handled it and its main-thread steps ran.
    void frame(const QImage& image)
    {
        const quint64 before = camera->frameDelivery().deliveredCount();
        camera->pushFrame(image);
        EXPECT_TRUE(testenv::waitUntil([&] { return camera->frameDelivery().deliveredCount() > before; }));
        testenv::drainMainQueue();
    }

    testenv::ShownWindow window;
    plat::ScriptedRectangleDetector* detector = nullptr;
    plat::ScriptedCamera* camera = nullptr;
    app::CameraSessionView* view = nullptr;
    std::shared_ptr<app::UserDatas> account;
    bool savedCrop = false;
    bool savedEnhance = false;
};

} // namespace apptest
