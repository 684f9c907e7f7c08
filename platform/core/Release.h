#pragma once

class QObject;

namespace plat {

// When release() may destroy an object.
enum class Release {
    // At once when the object has no parent: then nothing shows it or calls into it. An object
    // that still has a parent may be on screen, handling the event that led here: it goes later.
    AtOnceWhenUnparented,
    // Once control is back in the event loop, whatever its parent: for an object whose own code
    // may be on the stack (it removes itself from its own callback, or its caller still uses it).
    Later,
};

// Destroys an object its holder lets go of; a null object is ignored. Qt parents own their
// children: release() is for objects no parent will free, or that must go before their parent.
// Main thread only.
void release(QObject* object, Release when = Release::AtOnceWhenUnparented);

} // namespace plat
