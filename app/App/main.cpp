#include "App/AppDelegate.h"
#include "Base/ZbHUDTool.h"
#include "Other/Category/NexRuntimeFont.h"

int main(int argc, char** argv)
{
    // Load-time set-up, in this order: the progress overlay takes its style (its font fixed at
    // 15 points), then the system font starts scaling with the screen width.
    app::ZbHUDTool::load();
    app::NexRuntimeFont::load();
    return plat::Application::main(argc, argv, [] { return std::make_unique<app::AppDelegate>(); });
}
