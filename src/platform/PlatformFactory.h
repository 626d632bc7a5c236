#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>

// Where the app's composition root leaves the recipe for a platform object, so
// that nothing below it names a concrete implementation. The object is still
// made lazily, at first use, as before.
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
