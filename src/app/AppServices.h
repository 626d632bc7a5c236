#pragma once

#include "platform/GlobalInputMonitor.h"
#include "platform/AudioPlayer.h"
#include "platform/Lemmatizer.h"
#include "platform/NetworkPath.h"
#include "platform/SecretStore.h"
#include "platform/SelectionSource.h"
#include "platform/SimulatedCopy.h"
#include "platform/UrlOpener.h"
#include "platform/WindowActivation.h"
#include "platform/WindowCompositing.h"
#include "platform/WindowFrame.h"
#include "services/dictionary/DictionaryService.h"

#include <QString>

#include <functional>
#include <memory>

class AIConfigStore;
class AIInsightCache;
class AIRecommendationCache;
class WordImageCache;
class AIInsightRoad;
class AIInsightService;
class AIProviderClient;
class AIRecommendationService;
class AccessibilityMonitor;
class CaptionSource;
class CEFRSettingsStore;
class DismissedWOTDStore;
class DismissedWordsStore;
class HttpGet;
class JournalStorage;
class KeychainStorage;
class MenuBarPopoverCoordinator;
class NetworkMonitor;
class OfflineBannerCoordinator;
class SpeakerFactory;
class TriggerManager;
class UnsplashImageService;
class WatchAutoPopupsStore;
class WordLevelsOnFirstUse;
class YouTubeCaptionService;

// The app's stores and services, and the desktop parts they read: made here
// in the order they depend on each other, handed to whoever uses them, and
// destroyed in the reverse order when the app quits (so the dictionary's
// queued cache writes land before the process ends). Main thread only.
class AppServices
{
public:
    // What the services read from the desktop and the disk; the app passes
    // the desktop's own (PlatformServices::desktopParts()), tests fakes and
    // temporary folders.
    struct Parts
    {
        std::unique_ptr<NetworkPath> networkPath;
        std::unique_ptr<SecretStore> secrets;
        // A fresh audio player for each word spoken.
        std::function<std::unique_ptr<AudioPlayer>()> makeAudioPlayer;
        std::unique_ptr<SelectionSource> selection;
        std::unique_ptr<SimulatedCopy> copy;
        std::unique_ptr<GlobalInputMonitor> input;
        DictionaryService::Dependencies dictionary;
        // The lemmas the Watch tab shows and levels words by.
        std::unique_ptr<Lemmatizer> displayLemmatizer;
        // The windows' dealings with the window manager and the browser,
        // for the delegate, the card and the Watch tab.
        std::unique_ptr<UrlOpener> urlOpener;
        std::unique_ptr<WindowActivation> windowActivation;
        std::unique_ptr<WindowFrame> windowFrame;
        std::unique_ptr<WindowCompositing> windowCompositing;
        QString journalDatabasePath;
        // Where the word-level lists are read from.
        QString resourceDir;
    };

    explicit AppServices(Parts parts);
    ~AppServices();
    AppServices(const AppServices&) = delete;
    AppServices& operator=(const AppServices&) = delete;

    // The network client every service's requests go through.
    const HttpGet& http() { return *m_http; }
    NetworkMonitor& network() { return *m_network; }
    OfflineBannerCoordinator& offlineBanner() { return *m_offlineBanner; }
    KeychainStorage& keychain() { return *m_keychain; }
    // The caches' clearing and its signal; their files are read and written directly.
    WordImageCache& pictureCache() { return *m_pictureCache; }
    AIInsightCache& aiInsightCache() { return *m_aiInsightCache; }
    AIRecommendationCache& aiRecommendationCache() { return *m_aiRecommendationCache; }
    // What views make their pronunciation players with.
    const SpeakerFactory& speakers() { return *m_speakers; }
    SelectionSource& selection() { return *m_selection; }
    SimulatedCopy& copy() { return *m_copy; }
    GlobalInputMonitor& input() { return *m_input; }
    Lemmatizer& displayLemmatizer() { return *m_displayLemmatizer; }
    UrlOpener& urlOpener() { return *m_urlOpener; }
    WindowActivation& windowActivation() { return *m_windowActivation; }
    WindowFrame& windowFrame() { return *m_windowFrame; }
    const WindowCompositing& windowCompositing() { return *m_windowCompositing; }

    MenuBarPopoverCoordinator& menuBarPopover() { return *m_menuBarPopover; }
    AIConfigStore& aiConfig() { return *m_aiConfig; }
    CEFRSettingsStore& cefrSettings() { return *m_cefrSettings; }
    WatchAutoPopupsStore& watchAutoPopups() { return *m_watchAutoPopups; }
    DismissedWordsStore& dismissedWords() { return *m_dismissedWords; }
    DismissedWOTDStore& dismissedWOTD() { return *m_dismissedWOTD; }
    JournalStorage& journal() { return *m_journal; }
    DictionaryService& dictionary() { return *m_dictionary; }
    AccessibilityMonitor& reader() { return *m_reader; }
    TriggerManager& triggers() { return *m_triggers; }
    AIInsightService& aiInsights() { return *m_aiInsights; }
    AIRecommendationService& aiRecommendations() { return *m_aiRecommendations; }
    // The insight procedure the card, the word tabs and the Watch panel share.
    AIInsightRoad& aiInsightRoad() { return *m_aiInsightRoad; }
    UnsplashImageService& pictures() { return *m_pictures; }
    // Read at their first use: reading and merging the two lists takes a
    // while, and only the Watch tab needs them.
    WordLevelsOnFirstUse& wordLevels() { return *m_wordLevels; }
    // The Watch tab's captions, over the HTTP client.
    CaptionSource& captions();

private:
    // Declared in creation order; members are destroyed in reverse.
    std::unique_ptr<HttpGet> m_http;
    std::unique_ptr<NetworkMonitor> m_network;
    std::unique_ptr<OfflineBannerCoordinator> m_offlineBanner;
    std::unique_ptr<SecretStore> m_secrets;
    std::unique_ptr<KeychainStorage> m_keychain;
    std::unique_ptr<WordImageCache> m_pictureCache;
    std::unique_ptr<AIInsightCache> m_aiInsightCache;
    std::unique_ptr<AIRecommendationCache> m_aiRecommendationCache;
    std::unique_ptr<SelectionSource> m_selection;
    std::unique_ptr<SimulatedCopy> m_copy;
    std::unique_ptr<GlobalInputMonitor> m_input;
    std::unique_ptr<Lemmatizer> m_displayLemmatizer;
    std::unique_ptr<UrlOpener> m_urlOpener;
    std::unique_ptr<WindowActivation> m_windowActivation;
    std::unique_ptr<WindowFrame> m_windowFrame;
    std::unique_ptr<WindowCompositing> m_windowCompositing;
    std::unique_ptr<SpeakerFactory> m_speakers;
    QString m_resourceDir;
    std::unique_ptr<MenuBarPopoverCoordinator> m_menuBarPopover;
    std::unique_ptr<AIConfigStore> m_aiConfig;
    std::unique_ptr<CEFRSettingsStore> m_cefrSettings;
    std::unique_ptr<WatchAutoPopupsStore> m_watchAutoPopups;
    std::unique_ptr<DismissedWordsStore> m_dismissedWords;
    std::unique_ptr<DismissedWOTDStore> m_dismissedWOTD;
    std::unique_ptr<JournalStorage> m_journal;
    std::unique_ptr<DictionaryService> m_dictionary;
    std::unique_ptr<AccessibilityMonitor> m_reader;
    std::unique_ptr<TriggerManager> m_triggers;
    std::unique_ptr<AIProviderClient> m_aiClient;
    std::unique_ptr<AIInsightService> m_aiInsights;
    std::unique_ptr<AIRecommendationService> m_aiRecommendations;
    std::unique_ptr<AIInsightRoad> m_aiInsightRoad;
    std::unique_ptr<UnsplashImageService> m_pictures;
    std::unique_ptr<WordLevelsOnFirstUse> m_wordLevels;
    std::unique_ptr<YouTubeCaptionService> m_captions;
};
