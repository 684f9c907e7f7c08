#pragma once

#include <QString>

namespace app {

// The app's progress messages, all through the one progress overlay. Each may be called from
// any thread, and messages take effect in the order of the calls: on the main thread a call acts
// at once (after the calls other threads made before it); elsewhere it goes to the main queue
// and returns without waiting.

// The text with the information icon, centred; goes away by itself after its display time.
void HUDShowInfo(const QString& message);
// The text with the error icon; goes away by itself after its display time.
void HUDShowError(const QString& message);
// A spinner with the text, centred; stays until dismissed or replaced.
void HUDShowStatus(const QString& message);
// A ring filled to the fraction (0..1) with the text; stays until dismissed or replaced.
void HUDShowProgress(const QString& message, double progress);
// Hides whatever message shows, at once.
void HUDDismiss();

} // namespace app
