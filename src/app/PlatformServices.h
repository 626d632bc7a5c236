#pragma once

// The app's one composition root for the desktop: the only place outside
// src/platform/ that names the Linux implementations. Services and views see
// the interfaces; each object is still made at its first use. Tests call this
// too and then install their fakes over it (setShared).
namespace PlatformServices {
void install();
}
