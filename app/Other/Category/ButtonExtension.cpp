/*
 * Builds buttons and manages their stored callbacks and image–title layouts. The builders set
 * title, colours, font and bundle images. One callback per button is kept as an associated object,
 * and btnTapped looks it up again on every tap. So after addActionBlock, a later setActionBlock
 * takes effect on the next tap without adding targets. The layout helpers read the button's
 * current image and title frames and turn them into edge insets.
 */
#include "Other/Category/ButtonExtension.h"

#include "platform/core/Bundle.h"
#include "platform/core/ContextCallback.h"
#include "platform/ui/Font.h"

namespace app {

namespace {
// The only key used, so a button holds at most one stored callback; setting another replaces it.
const std::string kActionBlockKey = "ButtonExtension.actionBlock";
using StoredBlock = plat::ContextCallback<void(plat::Button*)>;

// For "save" this gives "save_highlighted".
QString highlightedName(const QString& name)
{
    return QStringLiteral("%1_highlighted").arg(name);
}

void setImages(plat::Button* button, const QString& imageName)
{
    // Only a null name skips the images; isNull tells it apart from a name that is merely empty.
    if (imageName.isNull())
        return;
    button->setImage(plat::Bundle::imageNamed(imageName), plat::ControlState::Normal);
    button->setImage(plat::Bundle::imageNamed(highlightedName(imageName)), plat::ControlState::Highlighted);
}

// (top, left, bottom, right), the order the layouts are written in.
plat::EdgeInsets insets(qreal top, qreal left, qreal bottom, qreal right)
{
    // The arguments are reordered into the constructor's left, top, right, bottom order: insets(1,
    // 2, 3, 4) passes (2, 1, 4, 3).
    return plat::EdgeInsets(left, top, right, bottom);
}
} // namespace

void ButtonExtension::configureStandard(plat::Button* button, const QString& title, const QString& imageName, QObject* target,
                                        ActionBlock action)
{
    setImages(button, imageName);
    button->setCornerRadius(1.0);
    button->setTitle(title, plat::ControlState::Normal);
    button->setTitleColor(QColor(Qt::white), plat::ControlState::Normal);
    button->setTitleColor(QColor(Qt::white), plat::ControlState::Highlighted);
    button->setTitleFont(plat::Font::systemFontOfSize(16));
    button->setBackgroundColor(QColor(50, 165, 254));
    // Sizing comes after title, font and images are set, so the fit covers all of them.
    button->sizeToFit();
    if (action)
        button->addTarget(target, "action", std::move(action));
}

plat::Button* ButtonExtension::buttonWithTitle(const QString& title, const QColor& color, qreal fontSize,
                                               const QString& imageName, const QString& backImageName)
{
    auto* button = new plat::Button();
    button->setTitle(title);
    button->setTitleColor(color);
    button->setTitleFont(plat::Font::systemFontOfSize(fontSize));
    setImages(button, imageName);
    // The background pair is optional: a null name leaves the button without background images.
    if (!backImageName.isNull()) {
        button->setBackgroundImage(plat::Bundle::imageNamed(backImageName), plat::ControlState::Normal);
        button->setBackgroundImage(plat::Bundle::imageNamed(highlightedName(backImageName)), plat::ControlState::Highlighted);
    }
    return button;
}

plat::Button* ButtonExtension::buttonWithTitle(const QString& title, const QColor& titleColor, const QString& backImageName)
{
    auto* button = new plat::Button();
    button->setTitle(title);
    button->setTitleColor(titleColor);
    // Only the normal state gets a background here; no highlighted variant is looked up.
    button->setBackgroundImage(plat::Bundle::imageNamed(backImageName), plat::ControlState::Normal);
    return button;
}

ButtonExtension::ActionBlock ButtonExtension::actionBlock(const plat::Button* button)
{
    const std::any* stored = button ? button->associatedObject(kActionBlockKey) : nullptr;
    // any_cast on a pointer yields null when the stored value has another type, so such a value
    // reads as no callback.
    const auto* block = stored ? std::any_cast<StoredBlock>(stored) : nullptr;
    // A stored callback that tests false also gives an empty result, which btnTapped then skips.
    if (!block || !*block)
        return {};
    // The stored callback is copied into the returned one, so replacing the association afterwards
    // does not affect a call already under way.
    return [block = *block](plat::Button* sender) { block(sender); };
}

void ButtonExtension::setActionBlock(plat::Button* button, QObject* context, ActionBlock block)
{
    button->setAssociatedObject(kActionBlockKey, StoredBlock(context, std::move(block)));
}

void ButtonExtension::addActionBlock(plat::Button* button, QObject* context, ActionBlock block)
{
    setActionBlock(button, context, std::move(block));
    // Adding the same target and action again keeps one entry, so a tap calls the block once.
    button->addTarget(button, "btnTapped:", &ButtonExtension::btnTapped);
}

void ButtonExtension::btnTapped(plat::Button* sender)
{
    if (ActionBlock block = actionBlock(sender))
        block(sender);
}

void ButtonExtension::layoutButtonWithEdgeInsetsStyle(plat::Button* button, unsigned style, qreal space)
{
    // The frames are read at call time, so call this once the image and title are set and laid
    // out.
    const QRectF image = button->imageViewFrame();
    const qreal iw = image.width();
    const qreal ih = image.height();
    const QSizeF label = button->titleIntrinsicContentSize();
    const qreal lw = label.width();
    const qreal lh = label.height();
    const qreal s = space;

    plat::EdgeInsets imageInsets, titleInsets;
    // Example for style 0 with image 20×20, title 40×16 and space 10: image top -21, right -40;
    // title left -20, bottom -25.
    switch (style) {
    case 0:
        imageInsets = insets(-lh - s / 2, 0, 0, -lw);
        titleInsets = insets(0, -iw, -ih - s / 2, 0);
        break;
    case 1:
        imageInsets = insets(0, -s / 2, 0, s / 2);
        titleInsets = insets(0, s / 2, 0, -s / 2);
        break;
    case 2:
        imageInsets = insets(0, 0, -lh - s / 2, -lw);
        titleInsets = insets(-ih - s / 2, -iw, 0, 0);
        break;
    case 3:
        imageInsets = insets(0, lw + s / 2, 0, -lw - s / 2);
        titleInsets = insets(0, -iw - s / 2, 0, iw + s / 2);
        break;
    // Other styles leave both insets default-constructed, and they are still applied below.
    default:
        break;
    }
    button->setTitleEdgeInsets(titleInsets);
    button->setImageEdgeInsets(imageInsets);
}

void ButtonExtension::setTitlePositionWithType(plat::Button* button, int type)
{
    if (type != 0)
        return;
    const QRectF image = button->imageViewFrame();
    button->setTitleEdgeInsets(insets(0, -image.width(), -(image.height() + 2), 0));
    // The title frame is read after the title insets are set. With a 40×16 title, the image gets
    // top -18 and right -40.
    const QRectF title = button->titleLabelFrame();
    button->setImageEdgeInsets(insets(-(title.height() + 2), 0, 0, -title.width()));
}

} // namespace app
