#pragma once

#include <QString>

// Where the app keeps its files. Folders are created on first use.
class AppPaths
{
public:
    // $XDG_DATA_HOME/Quillomarch: the journal and other user data.
    static QString applicationSupportDir();
    // $XDG_CACHE_HOME/Quillomarch: data that can be fetched again.
    static QString cachesDir();
    // $XDG_STATE_HOME/Quillomarch (~/.local/state): what one run leaves the
    // next to tell. Not created here: only a run that has something to leave does.
    static QString stateDir();
    static QString desktopDir();
    // Shipped data (dictionary.json, word lists); the "resourceDir" setting overrides it.
    static QString resourceDir();

    // One of the app's own folders: created (with its missing parents) when
    // missing, owner-only either way; returns the path.
    static QString ensureDir(const QString& path);
};
