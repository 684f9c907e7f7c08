// Order list benchmarks, on the main thread, one thread:
// - building and laying out a page of 20 new rows as a load-more reply arrives, up to 500 rows
//   (25 pages), with and without drawing the screen afterwards (goal: under 4 ms a page);
// - one scroll step of a flick over the 500 loaded rows, with the table drawn (goal: under 2 ms);
// - the account panel's snapshot and blur at iPad size (goal: under 16 ms).
// The pages come from an in-process stand-in for the server client that answers at once with
// generated orders, so only the screen's own work is timed. Run with bench/run-orderlist.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include "Account/UserDatas.h"
#include "Base/NuSideSlipView.h"
#include "Base/VdNavigationController.h"
#include "Network/FormRequestClient.h"
#include "Order/OrderListView.h"
#include "Order/OrderListViewController.h"
#include "Order/OrderListViewModel.h"
#include "Other/Category/NexRuntimeFont.h"
#include "platform/core/Command.h"
#include "platform/ui/ScreenProfile.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"

namespace {

constexpr int kPageSize = 20;
constexpr int kPages = 25;
// A flick of about 1500 points a second moves about this far in a 60 Hz frame.
constexpr qreal kScrollStep = 24;

// Answers every request at once with a page of generated orders.
class GeneratedOrders : public app::FormRequestClient {
public:
    bool send(const app::RequestParams& params, app::NetworkModel::FinishedBlock finished,
              app::NetworkModel::FailedBlock) override
    {
        qint64 page = 1;
        for (const auto& [key, value] : params)
            if (key == QLatin1String("pageNo"))
                page = value.toLongLong();
        QJsonArray rows;
        for (int i = 0; i < kPageSize; ++i) {
            const qint64 n = (page - 1) * kPageSize + i + 1;
            rows.append(
                QJsonObject{{"id", n},
                            {"car_number", QStringLiteral("粤B·%1").arg(10000 + n)},
                            {"workordernum", QStringLiteral("WX20240601%1").arg(n, 3, 10, QLatin1Char('0'))},
                            {"realname", QStringLiteral("陈静")},
                            {"fmtcar_jcdatetime", QStringLiteral("2024-06-01 08:%1").arg(n % 60, 2, 10, QLatin1Char('0'))}});
        }
        const QJsonObject reply{{"errorCode", 0}, {"responseData", QJsonObject{{"results", rows}}}};
        if (answer)
            app::NetworkModel::returnWithResult(QJsonValue(reply), false, finished, {});
        else
            pending = [reply, finished] { app::NetworkModel::returnWithResult(QJsonValue(reply), false, finished, {}); };
        return true;
    }

    bool answer = true;
    std::function<void()> pending;
};

// Makes the profile current before the window is sized from it.
struct ProfileChoice {
    explicit ProfileChoice(const QString& profile) { plat::ScreenProfile::setCurrent(plat::ScreenProfile::named(profile)); }
};

// Draws the widget and its children completely, as a frame of the screen would.
void drawAll(QWidget* widget)
{
    static QImage frame;
    if (frame.size() != widget->size())
        frame = QImage(widget->size(), QImage::Format_ARGB32_Premultiplied);
    widget->render(&frame);
}

// The order list shown in a window on a screen profile.
struct Screen {
    explicit Screen(const QString& profile)
        : choice(profile)
    {
        auto account = app::UserDatas::sharedMemory();
        account->setUserid(QStringLiteral("1"));
        account->setRealname(QStringLiteral("张伟"));
        account->setUsername(QStringLiteral("8001"));
        list = new app::OrderListViewController();
        auto client = std::make_unique<GeneratedOrders>();
        orders = client.get();
        list->viewmodel()->setClient(std::move(client));
        window.setRootViewController(new app::VdNavigationController(list));
        window.makeKeyAndVisible();
        for (int i = 0; i < 20 && list->viewmodel()->orderModelarry().isEmpty(); ++i)
            QApplication::processEvents();
    }
    plat::TableView* table() const { return list->mainview()->tableview(); }

    ProfileChoice choice;
    plat::Window window;
    app::OrderListViewController* list = nullptr;
    GeneratedOrders* orders = nullptr;
};

Screen& phone()
{
    static Screen screen(QStringLiteral("iphone"));
    return screen;
}

// One page of 20 new rows: the reply arrives, the rows are made, the table reloads and lays out;
// with `draw`, the screen is drawn too. From 20 to 500 rows, then again.
void pageOfRows(benchmark::State& state, bool draw)
{
    Screen& s = phone();
    s.orders->answer = false;
    for (auto _ : state) {
        state.PauseTiming();
        if (s.list->viewmodel()->orderModelarry().size() >= kPages * kPageSize || s.list->viewmodel()->pageNo() == 0) {
            s.orders->answer = true;
            s.list->viewmodel()->refreshCommand()->execute();
            s.orders->answer = false;
        }
        s.table()->setContentOffset(QPointF(0, s.table()->maximumOffsetY()));
        s.list->viewmodel()->loadMoreCommand()->execute();
        const auto reply = std::move(s.orders->pending);
        state.ResumeTiming();
        reply();
        if (draw)
            drawAll(&s.window);
    }
    s.orders->answer = true;
}

void BM_PageOf20Rows(benchmark::State& state)
{
    pageOfRows(state, false);
}
void BM_PageOf20RowsDrawn(benchmark::State& state)
{
    pageOfRows(state, true);
}

// One step of a flick over the 500 loaded rows: the offset moves, cells leave and come, the
// table is drawn completely. Down to just before the end (where a further page would load), then
// up again.
void BM_ScrollStepOver500Rows(benchmark::State& state)
{
    Screen& s = phone();
    s.orders->answer = true;
    s.list->viewmodel()->refreshCommand()->execute();
    while (s.list->viewmodel()->orderModelarry().size() < kPages * kPageSize)
        s.list->viewmodel()->loadMoreCommand()->execute();
    plat::TableView* table = s.table();
    table->reloadData();
    table->setContentOffset(QPointF(0, 0));
    table->userDragBegan();
    qreal direction = 1;
    for (auto _ : state) {
        qreal y = table->contentOffset().y() + direction * kScrollStep;
        if (y > table->maximumOffsetY() - table->frame().height() || y < 0) {
            direction = -direction;
            y = table->contentOffset().y() + direction * kScrollStep;
        }
        table->userScrolledTo(QPointF(0, y));
        drawAll(table);
    }
    table->userDragEnded();
    table->userScrollEnded();
    state.counters["rows"] = table->numberOfRows();
}

// The panel's opening work at iPad size: a picture of the screen at one pixel per point, blurred.
void BM_PanelSnapshotAndBlurIPad(benchmark::State& state)
{
    static Screen s(QStringLiteral("ipad"));
    QWidget* view = s.list->view();
    for (auto _ : state) {
        const QImage snapshot = app::NuSideSlipView::imageFromView(view);
        const QImage blurred = app::NuSideSlipView::blurryImage(snapshot, app::NuSideSlipView::kBlurLevel);
        benchmark::DoNotOptimize(blurred.constBits());
    }
    state.counters["width"] = view->width();
    state.counters["height"] = view->height();
    plat::ScreenProfile::setCurrent(plat::ScreenProfile::named(QStringLiteral("iphone")));
}

BENCHMARK(BM_PageOf20Rows)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_PageOf20RowsDrawn)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_ScrollStepOver500Rows)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_PanelSnapshotAndBlurIPad)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir documents;
    qputenv("WS_DOCUMENTS", documents.path().toUtf8());
    QApplication application(argc, argv);
    app::NexRuntimeFont::load();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
