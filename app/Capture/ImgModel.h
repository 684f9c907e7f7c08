#pragma once

#include <memory>

#include <QList>
#include <QString>

namespace app {

// One page of the page strip: the page's name and whether it is ticked for the next upload.
// Entries are shared and never changed: ticking puts a new entry in the old one's place, so two
// entries are the same only when they are the same object.
struct ImgModel {
    QString imagename;
    bool checked = false;
};

using ImgModelRef = std::shared_ptr<const ImgModel>;
using ImgModelList = QList<ImgModelRef>;

inline ImgModelRef makeImgModel(const QString& imagename, bool checked = false)
{
    return std::make_shared<const ImgModel>(ImgModel{imagename, checked});
}

} // namespace app
