/*
 * Builds every service and store in its constructor and hands them out by reference. Members are
 * initialised in the header's declaration order, so each service may take pointers or references
 * to members declared above it but not below. The offline banner, the HTTP client and the network
 * monitor are shared by the pronunciation players, the dictionary and the picture service. Word
 * levels are built lazily: only a factory is stored at construction time.
 */
#include "app/AppServices.h"

#include "platform/GlobalInputMonitor.h"
#include "platform/SelectionSource.h"
#include "platform/SimulatedCopy.h"
#include "services/input/AccessibilityMonitor.h"
#include "services/explore/DismissedWOTDStore.h"
#include "services/explore/DismissedWordsStore.h"
#include "services/network/HttpGet.h"
#include "shell/MenuBarPopoverCoordinator.h"
#include "services/network/NetworkMonitor.h"
#include "services/network/OfflineBannerCoordinator.h"
#include "services/speech/SpeakerFactory.h"
#include "services/input/TriggerManager.h"
#include "services/ai/AIConfigStore.h"
#include "services/ai/AIInsightCache.h"
#include "services/ai/AIInsightRoad.h"
#include "services/ai/AIInsightService.h"
#include "services/ai/AIProviderClient.h"
#include "services/ai/AIRecommendationCache.h"
#include "services/ai/AIRecommendationService.h"
#include "services/ai/KeychainStorage.h"
#include "services/journal/JournalStorage.h"
#include "services/pictures/UnsplashImageService.h"
#include "services/pictures/WordImageCache.h"
#include "services/watch/CEFRSettingsStore.h"
#include "services/watch/WatchAutoPopupsStore.h"
#include "services/watch/WordHighlightData.h"
#include "services/watch/WordLevelsOnFirstUse.h"
#include "services/watch/YouTubeCaptionService.h"

namespace {
// Takes the dependencies by value and fills in the banner pointer. This lets the dictionary
// receive the banner made a few members earlier, all within one initialiser expression.
DictionaryService::Dependencies withBanner(DictionaryService::Dependencies dependencies,
                                           OfflineBannerCoordinator& banner)
{
    dependencies.offlineBanner = &banner;
    return dependencies;
}
} // namespace

// The order written here matches the header's declaration order, which is the order that actually
// runs. If a member were moved above one it reads, it would dereference a null unique_ptr. Each
// field of parts is moved out once, so parts must not be read after its field has been taken.
AppServices::AppServices(Parts parts)
    : m_http(std::make_unique<HttpGet>()),
      m_network(std::make_unique<NetworkMonitor>(std::move(parts.networkPath), *m_http)),
      m_offlineBanner(std::make_unique<OfflineBannerCoordinator>()),
      m_secrets(std::move(parts.secrets)), m_keychain(std::make_unique<KeychainStorage>(*m_secrets)),
      m_pictureCache(std::make_unique<WordImageCache>()), m_aiInsightCache(std::make_unique<AIInsightCache>()),
      m_aiRecommendationCache(std::make_unique<AIRecommendationCache>()),
      m_selection(std::move(parts.selection)), m_copy(std::move(parts.copy)), m_input(std::move(parts.input)),
      m_displayLemmatizer(std::move(parts.displayLemmatizer)), m_urlOpener(std::move(parts.urlOpener)),
      m_windowActivation(std::move(parts.windowActivation)), m_windowFrame(std::move(parts.windowFrame)),
      m_windowCompositing(std::move(parts.windowCompositing)),
      m_speakers(std::make_unique<SpeakerFactory>(PronunciationPlayer::Parts{
          std::move(parts.makeAudioPlayer), m_network.get(),
          m_offlineBanner.get(), m_http.get()})),
      m_resourceDir(std::move(parts.resourceDir)),
      m_menuBarPopover(std::make_unique<MenuBarPopoverCoordinator>()),
      m_aiConfig(std::make_unique<AIConfigStore>(*m_keychain)), m_cefrSettings(std::make_unique<CEFRSettingsStore>()),
      m_watchAutoPopups(std::make_unique<WatchAutoPopupsStore>()),
      m_dismissedWords(std::make_unique<DismissedWordsStore>()),
      m_dismissedWOTD(std::make_unique<DismissedWOTDStore>()),
      // Its first load starts now, while the app starts.
      m_journal(std::make_unique<JournalStorage>(parts.journalDatabasePath)),
      m_dictionary(std::make_unique<DictionaryService>(withBanner(std::move(parts.dictionary), *m_offlineBanner),
                                                         *m_http)),
      m_reader(std::make_unique<AccessibilityMonitor>(m_selection.get(), m_copy.get())),
      m_triggers(std::make_unique<TriggerManager>(m_input.get(), m_reader.get(), m_selection.get())),
      m_aiClient(std::make_unique<AIProviderClient>(*m_http)),
      m_aiInsights(std::make_unique<AIInsightService>(*m_aiClient)),
      m_aiRecommendations(std::make_unique<AIRecommendationService>(*m_aiClient)),
      m_aiInsightRoad(std::make_unique<AIInsightRoad>(*m_aiConfig, *m_aiInsightCache, *m_aiInsights)),
      m_pictures(std::make_unique<UnsplashImageService>(*m_http, m_network.get())),
      m_wordLevels(std::make_unique<WordLevelsOnFirstUse>([this] {
          // Runs only when WordLevelsOnFirstUse first needs its data, not during construction. It
          // reads m_resourceDir and the lemmatizer through this at that moment. This holds because
          // both are members that outlive m_wordLevels, which is destroyed before them.
          return std::make_unique<WordHighlightData>(
              m_resourceDir, [lemmatizer = m_displayLemmatizer.get()](const QString& word) -> std::optional<QString> {
                  // An empty lemma becomes std::nullopt, so WordHighlightData sees "no lemma"
                  // rather than an empty word.
                  const QString lemma = DictionaryService::englishLemmaForDisplay(word, *lemmatizer);
                  return lemma.isEmpty() ? std::nullopt : std::optional<QString>(lemma);
              });
      })),
      m_captions(std::make_unique<YouTubeCaptionService>(*m_http))
{
}

// Defined here rather than in the header because the header only forward-declares the owned types,
// and unique_ptr needs complete types to delete them. Members go in reverse order: captions first,
// the HTTP client last.
AppServices::~AppServices() = default;

// The caption service converts to its CaptionSource interface here, where its full definition is
// included. The header only forward-declares it.
CaptionSource& AppServices::captions()
{
    return *m_captions;
}
