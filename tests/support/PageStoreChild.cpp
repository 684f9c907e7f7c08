// A child process for the tests that kill a page-store removal part-way:
//   page_store_child <documents folder> delete-order <order id>
//   page_store_child <documents folder> clear-store
// It says "ready" on its standard output just before it starts, and "done" when it has finished.

#include <cstdio>
#include <cstring>

#include <QCoreApplication>

#include "Tools/HlUDIDTools.h"
#include "platform/core/Paths.h"

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const bool deleteOrder = argc == 4 && std::strcmp(argv[2], "delete-order") == 0;
    const bool clearStore = argc == 3 && std::strcmp(argv[2], "clear-store") == 0;
    if (!deleteOrder && !clearStore) {
        std::fprintf(stderr, "usage: %s <documents> delete-order <order> | clear-store\n", argv[0]);
        return 2;
    }
    plat::setDocumentsDirectory(QString::fromLocal8Bit(argv[1]));
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    if (deleteOrder)
        app::HlUDIDTools::deleteALLWithGrop(QString::fromLocal8Bit(argv[3]));
    else
        app::HlUDIDTools::deleteDocumentImages();
    std::fputs("done\n", stdout);
    return 0;
}
