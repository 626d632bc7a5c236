#pragma once

#include "FakeGlobalInputMonitor.h"
#include "FakeSelectionSource.h"
#include "FakeSimulatedCopy.h"

#include "services/input/AccessibilityMonitor.h"
#include "services/input/TriggerManager.h"

#include <QString>

// The road from the desktop's input to the selected text on fakes: the input
// the X server would report, the selection and the simulated copy, read by the
// real selection reader and trigger manager. Reads never sleep between tries.
struct FakeInputRig
{
    // Nothing is frontmost until the test says so.
    FakeInputRig();
    // The application the user works in, as the selection reads see it.
    FakeInputRig(qint64 frontmostPid, const QString& frontmostName);

    FakeGlobalInputMonitor input;
    FakeSelectionSource source;
    FakeSimulatedCopy copy;
    AccessibilityMonitor reader{&source, &copy};
    TriggerManager manager{&input, &reader, &source};
};
