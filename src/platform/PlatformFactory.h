#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>

// Where the app's composition root (PlatformServices, and only it) leaves the
// recipe for a platform object, so that a test can make the desktop's own the
// way the app does.
template <class Interface>
class PlatformFactory
{
public:
    using Make = std::function<std::unique_ptr<Interface>()>;

    static void install(Make make) { slot() = std::move(make); }

    static std::unique_ptr<Interface> make()
    {
        if (!slot()) {
            qFatal("No desktop implementation of a platform interface was installed; "
                   "the app installs them at start-up (PlatformServices::install)");
        }
        return slot()();
    }

private:
    static Make& slot()
    {
        static Make make;
        return make;
    }
};
