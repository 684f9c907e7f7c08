#pragma once

namespace plat {

// How a view places its content (an image view's image) in its bounds: stretched to fill them,
// scaled to fit inside them or to cover them with its aspect ratio kept, or centred unscaled.
enum class ContentMode { ScaleToFill, ScaleAspectFit, ScaleAspectFill, Center };

} // namespace plat
