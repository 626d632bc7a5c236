#pragma once

#include "services/watch/WordDifficulty.h"
#include "services/watch/WordHighlightData.h"

#include <functional>
#include <memory>

// The app's word levels, read from the shipped lists when first asked for:
// the lists are large, and many runs never play a video. Main thread only.
class WordLevelsOnFirstUse : public WordDifficulty
{
public:
    using Read = std::function<std::unique_ptr<WordHighlightData>()>;

    explicit WordLevelsOnFirstUse(Read read);

    // Read by the first call.
    WordHighlightData& data() const;
    int difficultyOrdinal(const QString& cleanToken) const override;

private:
    Read m_read;
    mutable std::unique_ptr<WordHighlightData> m_data;
};
