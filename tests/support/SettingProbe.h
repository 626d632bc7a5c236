#pragma once

#include "utilities/Settings.h"

#include <QMetaType>
#include <QSettings>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>
#include <type_traits>

// One setting with its type hidden, so a test table can hold keys of several
// types in one column. Every read and write still goes through the typed key.
struct SettingProbe
{
    QString name;
    QVariant fallback;
    std::function<QVariant()> read;
    std::function<void(const QVariant&)> write;
    std::function<void()> remove;
    std::function<bool()> contains;

    template <typename T>
    static SettingProbe of(const SettingKey<T>& key)
    {
        return {QString::fromLatin1(key.name),
                toVariant(key.defaultValue()),
                [key] { return toVariant(Settings::shared().value(key)); },
                [key](const QVariant& value) {
                    if constexpr (std::is_same_v<T, std::optional<double>>) {
                        Settings::shared().setValue(key, value.toDouble());
                    } else {
                        Settings::shared().setValue(key, value.value<T>());
                    }
                },
                [key] { Settings::shared().remove(key); },
                [key] { return Settings::shared().contains(key); }};
    }

private:
    template <typename T>
    static QVariant toVariant(const T& value)
    {
        if constexpr (std::is_same_v<T, std::optional<double>>) {
            return value ? QVariant(*value) : QVariant();
        } else {
            return QVariant::fromValue(value);
        }
    }
};
Q_DECLARE_METATYPE(SettingProbe)

// Leaves a value in the settings file as another version of the app, or a hand
// edit, might have: whatever its type, as the file gives it back after a relaunch.
template <typename T>
void storeUntyped(const SettingKey<T>& key, const QVariant& value)
{
    QSettings file(Settings::shared().filePath(), QSettings::IniFormat);
    file.setValue(QString::fromLatin1(key.name), value);
}
