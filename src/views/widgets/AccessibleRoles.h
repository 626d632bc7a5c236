#pragma once

// What a screen reader is told where Qt's own answer misleads it on Linux:
// a top-level window made of a plain QWidget would reach the accessibility
// bus as a filler rather than a frame (or a dialog), and a combo box would be
// named by the value it shows instead of the label it was given.
namespace AccessibleRoles {

// Once per process, after the application object exists; later calls do
// nothing. Takes effect for widgets first asked about afterwards.
void install();

} // namespace AccessibleRoles
