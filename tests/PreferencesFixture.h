#pragma once

#include "TestKeychain.h"
#include "FakeInputRig.h"
#include "FakeSecretStore.h"
#include "FakeUrlOpener.h"
#include "SettingProbe.h"

#include "services/ai/AIConfigStore.h"
#include "services/ai/AIInsightCache.h"
#include "services/ai/AIRecommendationCache.h"
#include "services/pictures/WordImageCache.h"
#include "services/watch/CEFRSettingsStore.h"
#include "services/watch/WatchAutoPopupsStore.h"
#include "utilities/Settings.h"
#include "views/preferences/PreferencesView.h"
#include "views/widgets/AccessibleRoles.h"
#include "views/widgets/ReturnKeyActivation.h"

#include <QDir>
#include <QFileInfo>
#include <QtTest>

#include <memory>
#include <vector>

// The preferences on the offscreen platform: the real settings file of a
// private home, the caches in its folders, an in-memory keyring, and a
// selection reader and gesture manager on fake desktop sources. A test class
// derives from it and calls initFixture() and cleanupFixture() from its
// init() and cleanup().
class PreferencesFixture
{
protected:
    struct Rig : FakeInputRig
    {
        FakeSecretStore keyring;
        AIConfigStore config{testKeychain()};
        CEFRSettingsStore levels;
        WatchAutoPopupsStore autoPopups;
        WordImageCache pictureCache;
        AIInsightCache insightCache;
        AIRecommendationCache recommendationCache;
        FakeUrlOpener opener;
        QStringList calls;

        PreferencesView::Services services()
        {
            PreferencesView::Services s;
            s.accessibilityMonitor = &reader;
            s.triggerManager = &manager;
            s.aiConfig = &config;
            s.cefrSettings = &levels;
            s.watchAutoPopups = &autoPopups;
            s.pictureCache = &pictureCache;
            s.aiInsightCache = &insightCache;
            s.aiRecommendationCache = &recommendationCache;
            s.urlOpener = &opener;
            s.openAccessibilitySettings = [this] { calls << "openSettings"; };
            s.showWelcomeAgain = [this] { calls << "showWelcomeAgain"; };
            return s;
        }
    };

    // The settings the panes write.
    static std::vector<SettingProbe> preferenceKeys()
    {
        using namespace SettingsKeys;
        return {SettingProbe::of(triggerMethod),   SettingProbe::of(aiInsightsEnabled),
                SettingProbe::of(aiProvider),      SettingProbe::of(hasCompletedWelcome),
                SettingProbe::of(cefrUserLevelRaw), SettingProbe::of(watchAutoPopupsInFullscreen)};
    }

    void initFixture();
    void cleanupFixture();
    void makeView();
    template <typename T> T* find(const QString& name) const
    {
        T* child = m_view->findChild<T*>(name);
        if (!child) {
            qWarning() << "no child named" << name;
        }
        return child;
    }

    std::unique_ptr<Rig> m_rig;
    std::unique_ptr<PreferencesView> m_view;
};

inline void PreferencesFixture::initFixture()
{
    // As the app does at start.
    ReturnKeyActivation::install();
    AccessibleRoles::install();
    for (const SettingProbe& key : preferenceKeys()) {
        key.remove();
    }
    m_rig = std::make_unique<Rig>();
}

inline void PreferencesFixture::cleanupFixture()
{
    // A failed test must not leave the settings file unwritable for the next.
    if (QFileInfo(Settings::shared().filePath()).isDir()) {
        QDir(Settings::shared().filePath()).removeRecursively();
    }
    m_view.reset();
    m_rig.reset();
}

inline void PreferencesFixture::makeView()
{
    m_view = std::make_unique<PreferencesView>(m_rig->services());
    m_view->resize(800, 600);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
}
