#include "views/explore/WordPool.h"

#include "utilities/AppColors.h"

namespace {
constexpr BrandColor rgb(double red, double green, double blue)
{
    return BrandColor{red, green, blue, 1.0};
}

DailyWordEntry row(const char16_t* word, const char16_t* definition,
                   std::initializer_list<const char16_t*> searchTerms, const BrandColor& first,
                   const BrandColor& second, const char* icon)
{
    DailyWordEntry entry;
    entry.word = QString::fromUtf16(word);
    entry.definition = QString::fromUtf16(definition);
    for (const char16_t* term : searchTerms) {
        entry.searchTerms.append(QString::fromUtf16(term));
    }
    entry.gradient = {first, second};
    entry.icon = QString::fromLatin1(icon);
    return entry;
}

QList<DailyWordEntry> buildPool()
{
    return {
        row(u"Serendipity", u"Finding something wonderful by chance",
            {u"Serendipity", u"Luck", u"Fortune cookie"}, rgb(0.85, 0.55, 0.25), rgb(0.6, 0.35, 0.15),
            "sparkles"), // 0
        row(u"Ephemeral", u"Lasting for a very short time", {u"Cherry blossom", u"Mayfly", u"Soap bubble"},
            rgb(0.6, 0.45, 0.75), rgb(0.4, 0.25, 0.55), "leaf.fill"), // 1
        row(u"Mellifluous", u"Sweet and musical to hear", {u"Violin", u"Piano", u"Orchestra concert"},
            rgb(0.3, 0.35, 0.7), rgb(0.2, 0.15, 0.45), "music.note"), // 2
        row(u"Luminescent", u"Emitting light without heat",
            {u"Bioluminescence", u"Aurora borealis", u"Firefly"}, rgb(0.2, 0.65, 0.8), rgb(0.1, 0.4, 0.6),
            "light.max"), // 3
        row(u"Solitude", u"The state of being alone peacefully",
            {u"Solitude mountain", u"Forest path", u"Empty beach"}, rgb(0.25, 0.45, 0.35),
            rgb(0.15, 0.3, 0.25), "person"), // 4
        row(u"Wanderlust", u"Strong desire to travel and explore",
            {u"Backpacking", u"Adventure travel", u"Mountain road"}, AppColors::accentWarm(),
            AppColors::accentPurple(), "map.fill"), // 5
        row(u"Resilience", u"The capacity to recover quickly from difficulties",
            {u"Tree in storm", u"Mountain climber", u"Sprout through concrete"}, rgb(0.35, 0.7, 0.4),
            rgb(0.23, 0.45, 0.26), "arrow.up.heart.fill"), // 6
        row(u"Tranquil", u"Free from disturbance; calm and peaceful",
            {u"Calm lake", u"Zen garden", u"Misty morning"}, rgb(0.24, 0.64, 0.64), rgb(0.16, 0.42, 0.42),
            "water.waves"), // 7
        row(u"Eloquent", u"Fluent and persuasive in speaking or writing",
            {u"Public speaker", u"Fountain pen", u"Old library"}, rgb(0.28, 0.33, 0.68),
            rgb(0.18, 0.21, 0.44), "quote.bubble.fill"), // 8
        row(u"Luminous", u"Full of or shedding light; bright and shining",
            {u"Full moon", u"City lights night", u"Glowing lantern"}, rgb(0.92, 0.77, 0.32),
            rgb(0.6, 0.5, 0.21), "sun.max.fill"), // 9
        row(u"Nostalgia", u"A wistful longing for a happy past",
            {u"Vintage photographs", u"Old record player", u"Childhood toys"}, rgb(0.56, 0.41, 0.31),
            rgb(0.36, 0.27, 0.2), "photo.on.rectangle"), // 10
        row(u"Euphoria", u"A feeling of intense happiness and excitement",
            {u"Festival crowd", u"Fireworks", u"Mountain summit joy"}, rgb(0.85, 0.45, 0.55),
            rgb(0.55, 0.29, 0.36), "sparkles"), // 11
        row(u"Zenith", u"The highest point reached by something",
            {u"Mountain peak", u"Midday sun", u"Summit sunrise"}, rgb(0.94, 0.64, 0.24),
            rgb(0.61, 0.42, 0.16), "arrow.up.circle.fill"), // 12
        row(u"Cascade", u"A small waterfall, or a series of them",
            {u"Waterfall", u"Mountain stream", u"River rapids"}, rgb(0.18, 0.63, 0.78), rgb(0.12, 0.41, 0.51),
            "drop.fill"), // 13
        row(u"Stoic", u"Enduring pain without showing feelings",
            {u"Marble sculpture", u"Stoicism", u"Ancient Rome"}, rgb(0.5, 0.5, 0.5), rgb(0.3, 0.3, 0.3),
            "shield.fill"), // 14
        row(u"Vivid", u"Producing powerful, clear images in the mind",
            {u"Colorful market", u"Tulip field", u"Street mural"}, rgb(0.91, 0.46, 0.36),
            rgb(0.59, 0.3, 0.23), "paintpalette.fill"), // 15
        row(u"Gossamer", u"A fine, filmy substance like cobwebs",
            {u"Spider web dew", u"Sheer fabric", u"Dandelion fluff"}, rgb(0.7, 0.6, 0.85),
            rgb(0.45, 0.39, 0.55), "wind"), // 16
        row(u"Labyrinth", u"A complicated network of paths; a maze",
            {u"Labyrinth", u"Hedge maze", u"Winding alley"}, rgb(0.29, 0.49, 0.39), rgb(0.19, 0.32, 0.25),
            "square.grid.3x3"), // 17
        row(u"Momentum", u"The driving force gained by a moving thing",
            {u"Running athlete", u"Rolling wave", u"Speeding train"}, rgb(0.78, 0.28, 0.28),
            rgb(0.51, 0.18, 0.18), "hare.fill"), // 18
        row(u"Reverie", u"A state of pleasant daydreaming",
            {u"Daydreaming window", u"Drifting clouds", u"Quiet afternoon"}, rgb(0.62, 0.47, 0.77),
            rgb(0.4, 0.31, 0.5), "cloud.fill"), // 19
        row(u"Opulent", u"Lavishly rich and luxurious in appearance",
            {u"Palace interior", u"Gold chandelier", u"Baroque hall"}, rgb(0.86, 0.71, 0.26),
            rgb(0.56, 0.46, 0.17), "crown.fill"), // 20
        row(u"Verdant", u"Green with grass or lush vegetation",
            {u"Rolling green hills", u"Rainforest", u"Moss forest"}, rgb(0.35, 0.7, 0.4),
            rgb(0.23, 0.45, 0.26), "leaf.fill"), // 21
        row(u"Enigma", u"A person or thing that is mysterious or puzzling",
            {u"Foggy street", u"Mystery door", u"Ancient cipher"}, rgb(0.29, 0.34, 0.54),
            rgb(0.19, 0.22, 0.35), "questionmark.circle.fill"), // 22
        row(u"Kinetic", u"Relating to or resulting from motion",
            {u"Motion blur", u"Wind turbine", u"Spinning top"}, rgb(0.93, 0.48, 0.38), rgb(0.6, 0.31, 0.25),
            "bolt.fill"), // 23
        row(u"Serene", u"Calm, peaceful and untroubled", {u"Still lake", u"Sunset meadow", u"Quiet beach"},
            rgb(0.22, 0.67, 0.82), rgb(0.14, 0.44, 0.53), "cloud.sun.fill"), // 24
        row(u"Flourish", u"To grow or develop in a healthy, vigorous way",
            {u"Blooming garden", u"Spring flowers", u"Growing plant"}, rgb(0.31, 0.66, 0.36),
            rgb(0.2, 0.43, 0.23), "camera.macro"), // 25
        row(u"Tenacious", u"Holding firmly to a purpose; persistent",
            {u"Rock climber", u"Ivy on wall", u"Marathon runner"}, rgb(0.8, 0.3, 0.3), rgb(0.52, 0.2, 0.2),
            "figure.climbing"), // 26
        row(u"Iridescent", u"Showing rainbow-like colors that shift with angle",
            {u"Peacock feather", u"Soap bubble", u"Hummingbird"}, rgb(0.5, 0.7, 0.9), rgb(0.7, 0.4, 0.8),
            "rainbow"), // 27
        row(u"Jubilant", u"Feeling or expressing great joy and triumph",
            {u"Celebration confetti", u"Victory cheer", u"Jumping for joy"}, rgb(0.88, 0.58, 0.18),
            rgb(0.57, 0.38, 0.12), "party.popper.fill"), // 28
        row(u"Melancholy", u"A deep, pensive and lasting sadness",
            {u"Rainy window", u"Gray seaside", u"Autumn fog"}, rgb(0.42, 0.47, 0.57), rgb(0.27, 0.31, 0.37),
            "cloud.rain.fill"), // 29
        row(u"Ethereal", u"Extremely delicate and light, as if not of this world",
            {u"Misty forest", u"Morning fog", u"Soft light clouds"}, rgb(0.66, 0.56, 0.81),
            rgb(0.43, 0.36, 0.53), "sparkles"), // 30
        row(u"Catharsis", u"Relief of strong emotions through art or release",
            {u"Thunderstorm", u"Ocean waves crashing", u"Open road"}, rgb(0.3, 0.5, 0.85),
            rgb(0.2, 0.33, 0.55), "cloud.bolt.rain.fill"), // 31
        row(u"Sanguine", u"Optimistic, especially in a difficult situation",
            {u"Sunrise field", u"Smiling face", u"Bright morning"}, rgb(0.95, 0.54, 0.44),
            rgb(0.62, 0.35, 0.29), "sunrise.fill"), // 32
        row(u"Quixotic", u"Extremely idealistic; unrealistic and impractical",
            {u"Windmills", u"Don Quixote", u"Castle in clouds"}, rgb(0.83, 0.53, 0.23), rgb(0.54, 0.34, 0.15),
            "wind"), // 33
        row(u"Pensive", u"Engaged in deep or serious thought",
            {u"Thinking person", u"Window reflection", u"Chess player"}, rgb(0.42, 0.47, 0.57),
            rgb(0.27, 0.31, 0.37), "brain.head.profile"), // 34
        row(u"Halcyon", u"Denoting a past time that was idyllically happy",
            {u"Summer meadow", u"Kingfisher", u"Calm sea"}, rgb(0.16, 0.61, 0.76), rgb(0.1, 0.4, 0.49),
            "bird.fill"), // 35
        row(u"Magnanimous", u"Generous and forgiving toward a rival or enemy",
            {u"Helping hand", u"Open arms", u"Gift giving"}, rgb(0.85, 0.45, 0.55), rgb(0.55, 0.29, 0.36),
            "gift.fill"), // 36
        row(u"Fortitude", u"Courage in pain or adversity",
            {u"Lighthouse storm", u"Mountain fortress", u"Old oak tree"}, rgb(0.64, 0.49, 0.39),
            rgb(0.42, 0.32, 0.25), "figure.stand"), // 37
        row(u"Petrichor", u"The earthy scent produced when rain falls on dry soil",
            {u"Rain on soil", u"Raindrops", u"Wet forest floor"}, rgb(0.23, 0.43, 0.33),
            rgb(0.15, 0.28, 0.21), "cloud.drizzle.fill"), // 38
        row(u"Sonder", u"The realization that each passerby has a vivid life",
            {u"Busy crosswalk", u"Crowded station", u"City windows night"}, rgb(0.27, 0.32, 0.52),
            rgb(0.18, 0.21, 0.34), "person.3.fill"), // 39
        row(u"Hiraeth", u"A longing for a home to which you cannot return",
            {u"Welsh countryside", u"Old cottage", u"Coastal cliffs"}, rgb(0.21, 0.41, 0.31),
            rgb(0.14, 0.27, 0.2), "house.fill"), // 40
        row(u"Limerence", u"The state of being infatuated with another person",
            {u"Love letter", u"Couple silhouette", u"Rose petals"}, rgb(0.85, 0.45, 0.55),
            rgb(0.55, 0.29, 0.36), "heart.fill"), // 41
        row(u"Effulgent", u"Shining brightly; radiant", {u"Golden sunrise", u"Sun rays", u"Radiant light"},
            rgb(0.94, 0.79, 0.34), rgb(0.61, 0.51, 0.22), "sun.max.fill"), // 42
        row(u"Lissome", u"Thin, supple and graceful", {u"Ballet dancer", u"Willow branches", u"Gymnast"},
            rgb(0.68, 0.58, 0.83), rgb(0.44, 0.38, 0.54), "figure.dance"), // 43
        row(u"Mercurial", u"Subject to sudden, unpredictable changes of mood",
            {u"Changing sky", u"Storm clouds", u"Quicksilver"}, rgb(0.57, 0.6, 0.64), rgb(0.37, 0.39, 0.42),
            "cloud.sun.rain.fill"), // 44
        row(u"Penumbra", u"The partially shaded outer region of a shadow",
            {u"Solar eclipse", u"Long shadows", u"Twilight shade"}, rgb(0.21, 0.26, 0.46),
            rgb(0.14, 0.17, 0.3), "circle.lefthalf.filled"), // 45
        row(u"Susurrus", u"A soft whispering or rustling sound",
            {u"Wind in grass", u"Rustling leaves", u"Reed field"}, rgb(0.45, 0.8, 0.7), rgb(0.29, 0.52, 0.45),
            "leaf"), // 46
        row(u"Verisimilitude", u"The appearance of being true or real",
            {u"Realistic painting", u"Still life", u"Mirror reflection"}, rgb(0.44, 0.49, 0.59),
            rgb(0.29, 0.32, 0.38), "eye.fill"), // 47
        row(u"Ineffable", u"Too great or extreme to be expressed in words",
            {u"Starry night", u"Grand canyon", u"Milky way"}, rgb(0.28, 0.33, 0.68), rgb(0.18, 0.21, 0.44),
            "star.fill"), // 48
        row(u"Sonorous", u"Deep and full in sound; richly resonant",
            {u"Church bells", u"Cello", u"Pipe organ"}, rgb(0.62, 0.47, 0.37), rgb(0.4, 0.31, 0.24),
            "bell.fill"), // 49
        row(u"Bucolic", u"Relating to the pleasant aspects of country life",
            {u"Countryside farm", u"Grazing sheep", u"Pastoral landscape"}, rgb(0.31, 0.66, 0.36),
            rgb(0.2, 0.43, 0.23), "tree.fill"), // 50
        row(u"Cacophony", u"A harsh, discordant mixture of sounds",
            {u"Traffic jam", u"Busy market", u"Construction site"}, rgb(0.8, 0.3, 0.3), rgb(0.52, 0.2, 0.2),
            "speaker.wave.3.fill"), // 51
        row(u"Equanimity", u"Mental calmness and composure in difficult times",
            {u"Meditation", u"Balanced stones", u"Still water"}, rgb(0.24, 0.64, 0.64), rgb(0.16, 0.42, 0.42),
            "figure.mind.and.body"), // 52
        row(u"Epiphany", u"A sudden and striking realization",
            {u"Light bulb", u"Sunbeam clouds", u"Open book light"}, rgb(0.88, 0.58, 0.18),
            rgb(0.57, 0.38, 0.12), "lightbulb.fill"), // 53
        row(u"Felicity", u"Intense happiness or a pleasing aptness of style",
            {u"Happy family", u"Sunny picnic", u"Wildflowers"}, rgb(0.87, 0.57, 0.27), rgb(0.57, 0.37, 0.18),
            "face.smiling"), // 54
        row(u"Salubrious", u"Health-giving; healthy and pleasant",
            {u"Fresh vegetables", u"Mountain air", u"Spring water"}, rgb(0.41, 0.76, 0.66),
            rgb(0.27, 0.49, 0.43), "heart.text.square.fill"), // 55
        row(u"Resplendent", u"Attractive and impressive through being richly colorful",
            {u"Peacock", u"Stained glass", u"Autumn foliage"}, rgb(0.55, 0.3, 0.55), rgb(0.36, 0.2, 0.36),
            "sparkles"), // 56
        row(u"Incandescent", u"Emitting light as a result of being heated",
            {u"Glowing filament", u"Molten metal", u"Campfire"}, rgb(0.94, 0.64, 0.24), rgb(0.61, 0.42, 0.16),
            "flame.fill"), // 57
        row(u"Somnolent", u"Sleepy, drowsy, or causing sleep", {u"Sleeping cat", u"Hammock", u"Cozy bed"},
            rgb(0.23, 0.28, 0.48), rgb(0.15, 0.18, 0.31), "bed.double.fill"), // 58
        row(u"Audacious", u"Showing a willingness to take bold risks",
            {u"Cliff jumping", u"Skydiving", u"Tightrope walker"}, rgb(0.82, 0.32, 0.32),
            rgb(0.53, 0.21, 0.21), "flag.fill"), // 59
        row(u"Loquacious", u"Tending to talk a great deal; talkative",
            {u"Friends chatting", u"Coffee shop talk", u"Parrot"}, rgb(0.91, 0.46, 0.36),
            rgb(0.59, 0.3, 0.23), "bubble.left.and.bubble.right.fill"), // 60
        row(u"Laconic", u"Using very few words; concise",
            {u"Lone cowboy", u"Minimalist design", u"Single stone"}, rgb(0.55, 0.58, 0.62),
            rgb(0.36, 0.38, 0.4), "text.bubble"), // 61
        row(u"Gregarious", u"Fond of company; sociable",
            {u"Group of friends", u"Flock of birds", u"Party gathering"}, rgb(0.89, 0.59, 0.29),
            rgb(0.58, 0.38, 0.19), "person.3.fill"), // 62
        row(u"Ubiquitous", u"Present, appearing or found everywhere",
            {u"City pigeons", u"Smartphones", u"Crowd of umbrellas"}, rgb(0.38, 0.43, 0.53),
            rgb(0.25, 0.28, 0.34), "globe"), // 63
        row(u"Vicissitude", u"A change of circumstances, typically unwelcome",
            {u"Changing seasons", u"Winding road", u"Shifting sand dunes"}, rgb(0.62, 0.47, 0.37),
            rgb(0.4, 0.31, 0.24), "arrow.triangle.2.circlepath"), // 64
        row(u"Redolent", u"Strongly reminiscent or suggestive of something",
            {u"Spice market", u"Fresh bread", u"Lavender field"}, rgb(0.51, 0.26, 0.51),
            rgb(0.33, 0.17, 0.33), "nose.fill"), // 65
        row(u"Effervescent", u"Vivacious and enthusiastic; bubbling",
            {u"Sparkling water", u"Champagne bubbles", u"Soda fizz"}, rgb(0.2, 0.65, 0.8),
            rgb(0.13, 0.42, 0.52), "bubbles.and.sparkles.fill"), // 66
        row(u"Pulchritude", u"Beauty (chiefly of a person)",
            {u"Classical statue", u"Portrait painting", u"Rose garden"}, rgb(0.89, 0.49, 0.59),
            rgb(0.58, 0.32, 0.38), "camera.filters"), // 67
        row(u"Epitome", u"A perfect example of a particular quality or type",
            {u"Perfect rose", u"Classic architecture", u"Diamond"}, rgb(0.58, 0.43, 0.73),
            rgb(0.38, 0.28, 0.47), "seal.fill"), // 68
        row(u"Dichotomy", u"A division into two sharply contrasting parts",
            {u"Yin yang", u"Half moon", u"Split road"}, rgb(0.25, 0.25, 0.35), rgb(0.75, 0.72, 0.65),
            "circle.lefthalf.filled.inverse"), // 69
        row(u"Synergy", u"Combined effort greater than the sum of its parts",
            {u"Teamwork", u"Rowing team", u"Gears turning"}, rgb(0.16, 0.56, 0.56), rgb(0.35, 0.25, 0.6),
            "gearshape.2.fill"), // 70
        row(u"Esoteric", u"Understood by only a small group with special knowledge",
            {u"Ancient manuscript", u"Alchemy", u"Secret library"}, rgb(0.55, 0.3, 0.55),
            rgb(0.36, 0.2, 0.36), "book.closed.fill"), // 71
        row(u"Didactic", u"Intended to teach, often with a moral lesson",
            {u"Classroom", u"Chalkboard", u"Teacher lecture"}, rgb(0.29, 0.49, 0.39), rgb(0.19, 0.32, 0.25),
            "graduationcap.fill"), // 72
        row(u"Iconoclast", u"A person who attacks cherished beliefs",
            {u"Street art", u"Broken statue", u"Rebel"}, rgb(0.78, 0.28, 0.28), rgb(0.51, 0.18, 0.18),
            "hammer.fill"), // 73
        row(u"Alacrity", u"Brisk and cheerful readiness", {u"Sprinter start", u"Eager puppy", u"Morning run"},
            rgb(0.92, 0.62, 0.22), rgb(0.6, 0.4, 0.14), "hare.fill"), // 74
        row(u"Proclivity", u"A tendency to choose or do something regularly",
            {u"Habit", u"Morning coffee", u"Bookworm"}, rgb(0.56, 0.41, 0.31), rgb(0.36, 0.27, 0.2),
            "arrow.turn.up.right"), // 75
        row(u"Predilection", u"A preference or special liking for something",
            {u"Favorite book", u"Chocolate", u"Vinyl collection"}, rgb(0.85, 0.45, 0.55),
            rgb(0.55, 0.29, 0.36), "hand.thumbsup.fill"), // 76
        row(u"Idyllic", u"Extremely happy, peaceful or picturesque",
            {u"Alpine village", u"Tropical island", u"Cottage garden"}, rgb(0.39, 0.74, 0.44),
            rgb(0.25, 0.48, 0.29), "house.lodge.fill"), // 77
        row(u"Scintillating", u"Sparkling or shining brightly; brilliantly lively",
            {u"Sparkling diamond", u"Glitter", u"Sunlight on water"}, rgb(0.88, 0.73, 0.28),
            rgb(0.75, 0.35, 0.6), "sparkle"), // 78
        row(u"Coruscating", u"Flashing or sparkling with light", {u"Lightning", u"Sparklers", u"Disco ball"},
            rgb(0.32, 0.37, 0.72), rgb(0.21, 0.24, 0.47), "bolt.fill"), // 79
        row(u"Lambent", u"Softly bright or radiant; flickering lightly",
            {u"Candle flame", u"Moonlight water", u"Soft glow"}, rgb(0.86, 0.56, 0.16), rgb(0.56, 0.36, 0.1),
            "flame"), // 80
        row(u"Crepuscular", u"Relating to or resembling twilight",
            {u"Twilight", u"Dusk sky", u"Deer at dusk"}, rgb(0.55, 0.3, 0.55), rgb(0.36, 0.2, 0.36),
            "sunset.fill"), // 81
        row(u"Diaphanous", u"Light, delicate and translucent",
            {u"Sheer curtain", u"Jellyfish", u"Butterfly wings"}, rgb(0.74, 0.64, 0.89),
            rgb(0.48, 0.42, 0.58), "circle.dotted"), // 82
        row(u"Immutable", u"Unchanging over time or unable to be changed",
            {u"Granite cliff", u"Ancient pyramid", u"Stone monument"}, rgb(0.53, 0.56, 0.6),
            rgb(0.34, 0.36, 0.39), "lock.fill"), // 83
        row(u"Perennial", u"Lasting or existing for a long time; enduring",
            {u"Evergreen forest", u"Garden flowers", u"Ancient olive tree"}, rgb(0.37, 0.72, 0.42),
            rgb(0.24, 0.47, 0.27), "leaf.fill"), // 84
        row(u"Fleeting", u"Lasting for a very short time",
            {u"Hummingbird flight", u"Shooting star", u"Dandelion seed"}, rgb(0.65, 0.55, 0.75),
            rgb(0.42, 0.35, 0.55), "timer"), // 85
        row(u"Sublime", u"Of such beauty or grandeur as to inspire awe",
            {u"Mountain vista", u"Cathedral", u"Glacier"}, rgb(0.3, 0.5, 0.85), rgb(0.2, 0.33, 0.55),
            "mountain.2.fill"), // 86
        row(u"Voracious", u"Wanting or devouring great quantities",
            {u"Hungry lion", u"Stack of books", u"Feast table"}, rgb(0.84, 0.34, 0.34), rgb(0.55, 0.22, 0.22),
            "fork.knife"), // 87
        row(u"Insouciant", u"Showing a casual lack of concern",
            {u"Relaxed hammock", u"Carefree walk", u"Beach lounging"}, rgb(0.18, 0.63, 0.78),
            rgb(0.12, 0.41, 0.51), "sunglasses.fill"), // 88
        row(u"Sagacious", u"Having keen mental discernment and good judgment",
            {u"Old owl", u"Wise elder", u"Chess master"}, rgb(0.62, 0.47, 0.37), rgb(0.3, 0.35, 0.55),
            "graduationcap"), // 89
        row(u"Perspicacious", u"Having a ready insight into things; shrewd",
            {u"Eagle eye", u"Magnifying glass", u"Detective"}, rgb(0.26, 0.31, 0.66), rgb(0.17, 0.2, 0.43),
            "magnifyingglass"), // 90
        row(u"Obfuscation", u"The act of making something obscure or unclear",
            {u"Dense fog", u"Frosted glass", u"Blurred lights"}, rgb(0.55, 0.58, 0.62), rgb(0.36, 0.38, 0.4),
            "eye.slash.fill"), // 91
        row(u"Panacea", u"A solution or remedy for all difficulties",
            {u"Herbal medicine", u"Apothecary", u"Healing herbs"}, rgb(0.49, 0.84, 0.74),
            rgb(0.32, 0.55, 0.48), "cross.vial.fill"), // 92
        row(u"Quintessence", u"The most perfect or typical example of a quality",
            {u"Pure crystal", u"Essence oil", u"Perfect sphere"}, rgb(0.58, 0.43, 0.73),
            rgb(0.38, 0.28, 0.47), "diamond.fill"), // 93
        row(u"Misanthrope", u"A person who dislikes humankind",
            {u"Lone cabin", u"Empty bench", u"Solitary figure"}, rgb(0.42, 0.47, 0.57), rgb(0.27, 0.31, 0.37),
            "person.fill.xmark"), // 94
        row(u"Philanthropy", u"The desire to promote the welfare of others",
            {u"Volunteers", u"Charity donation", u"Helping hands"}, rgb(0.81, 0.51, 0.21),
            rgb(0.53, 0.33, 0.14), "gift.fill"), // 95
        row(u"Misnomer", u"A wrong or inaccurate name or designation",
            {u"Name tag", u"Old street sign", u"Koala bear"}, rgb(0.55, 0.58, 0.62), rgb(0.36, 0.38, 0.4),
            "tag.fill"), // 96
        row(u"Paragon", u"A model of excellence or perfection", {u"Greek statue", u"Trophy", u"Golden medal"},
            rgb(0.94, 0.79, 0.34), rgb(0.61, 0.51, 0.22), "trophy.fill"), // 97
        row(u"Anathema", u"Something or someone one vehemently dislikes",
            {u"Stormy sea", u"Thorns", u"Dark clouds"}, rgb(0.23, 0.28, 0.48), rgb(0.15, 0.18, 0.31),
            "xmark.octagon.fill"), // 98
        row(u"Protean", u"Able to change frequently or easily; versatile",
            {u"Octopus", u"Chameleon", u"Shape shifting clouds"}, rgb(0.22, 0.62, 0.62), rgb(0.35, 0.25, 0.6),
            "arrow.triangle.swap"), // 99
        row(u"Surreptitious", u"Kept secret because it would not be approved of",
            {u"Shadowy alley", u"Secret note", u"Keyhole"}, rgb(0.21, 0.26, 0.46), rgb(0.14, 0.17, 0.3),
            "eye.trianglebadge.exclamationmark"), // 100
        row(u"Recalcitrant", u"Having an obstinately uncooperative attitude",
            {u"Stubborn mule", u"Stubborn goat", u"Crossed arms"}, rgb(0.6, 0.45, 0.35),
            rgb(0.39, 0.29, 0.23), "hand.raised.fill"), // 101
        row(u"Obsequious", u"Obedient or attentive to an excessive degree",
            {u"Butler service", u"Bow respect", u"Court ceremony"}, rgb(0.5, 0.45, 0.48),
            rgb(0.32, 0.28, 0.32), "person.crop.circle.badge.checkmark"), // 102
        row(u"Fastidious", u"Very attentive to accuracy and detail",
            {u"Watchmaker", u"Neat desk", u"Calligraphy"}, rgb(0.38, 0.43, 0.53), rgb(0.25, 0.28, 0.34),
            "ruler.fill"), // 103
        row(u"Capricious", u"Given to sudden, unaccountable changes of mood",
            {u"Spring weather", u"Wind vane", u"Playful kitten"}, rgb(0.95, 0.52, 0.42),
            rgb(0.62, 0.34, 0.27), "tornado"), // 104
        row(u"Beatific", u"Blissfully happy; showing serene joy",
            {u"Angel statue", u"Golden light", u"Smiling monk"}, rgb(0.86, 0.71, 0.26), rgb(0.56, 0.46, 0.17),
            "sun.max.fill"), // 105
        row(u"Efflorescence", u"The most developed stage; a flowering",
            {u"Cherry blossoms", u"Flower bloom", u"Orchid"}, rgb(0.85, 0.45, 0.55), rgb(0.55, 0.29, 0.36),
            "camera.macro.circle.fill"), // 106
        row(u"Inchoate", u"Just begun and so not fully formed",
            {u"Seedling", u"Sketch drawing", u"Dawn horizon"}, rgb(0.49, 0.84, 0.74), rgb(0.32, 0.55, 0.48),
            "pencil.and.outline"), // 107
        row(u"Redoubtable", u"Formidable, especially as an opponent",
            {u"Castle fortress", u"Knight armor", u"Lion"}, rgb(0.78, 0.28, 0.28), rgb(0.51, 0.18, 0.18),
            "shield.lefthalf.filled"), // 108
        row(u"Perspicuity", u"Clearness of statement or exposition",
            {u"Clear water", u"Glass prism", u"Crystal lake"}, rgb(0.22, 0.67, 0.82), rgb(0.14, 0.44, 0.53),
            "drop.circle.fill"), // 109
        row(u"Supercilious", u"Behaving as though superior to others",
            {u"Proud cat", u"Raised eyebrow", u"Aristocrat portrait"}, rgb(0.51, 0.26, 0.51),
            rgb(0.33, 0.17, 0.33), "crown"), // 110
        row(u"Ignominious", u"Deserving or causing public disgrace or shame",
            {u"Fallen statue", u"Rainy defeat", u"Empty stadium"}, rgb(0.4, 0.45, 0.55),
            rgb(0.26, 0.29, 0.36), "hand.thumbsdown.fill"), // 111
        row(u"Munificent", u"More generous than is usual or necessary",
            {u"Gift boxes", u"Open treasure chest", u"Banquet"}, rgb(0.94, 0.79, 0.34), rgb(0.61, 0.51, 0.22),
            "gift.fill"), // 112
        row(u"Parsimonious", u"Unwilling to spend money or use resources",
            {u"Piggy bank", u"Coin jar", u"Old wallet"}, rgb(0.58, 0.43, 0.33), rgb(0.38, 0.28, 0.21),
            "dollarsign.circle.fill"), // 113
        row(u"Pugnacious", u"Eager or quick to argue, quarrel or fight",
            {u"Boxing gloves", u"Fighting roosters", u"Boxer"}, rgb(0.82, 0.32, 0.32), rgb(0.53, 0.21, 0.21),
            "figure.boxing"), // 114
        row(u"Soporific", u"Tending to induce drowsiness or sleep",
            {u"Chamomile tea", u"Sleeping baby", u"Night clouds"}, rgb(0.26, 0.31, 0.66),
            rgb(0.17, 0.2, 0.43), "moon.zzz.fill"), // 115
        row(u"Opprobrium", u"Harsh criticism or censure", {u"Courtroom", u"Angry crowd", u"Storm sky"},
            rgb(0.25, 0.3, 0.5), rgb(0.16, 0.2, 0.33), "exclamationmark.bubble.fill"), // 116
        row(u"Propinquity", u"The state of being close to someone or something",
            {u"Holding hands", u"Neighboring houses", u"Two birds"}, rgb(0.89, 0.49, 0.59),
            rgb(0.58, 0.32, 0.38), "person.2.fill"), // 117
        row(u"Recumbent", u"Lying down, especially in a relaxed position",
            {u"Resting lion", u"Hammock nap", u"Lounging cat"}, rgb(0.83, 0.53, 0.23), rgb(0.54, 0.34, 0.15),
            "bed.double"), // 118
        row(u"Importunate", u"Persistent, especially to the point of annoyance",
            {u"Seagull begging", u"Knocking door", u"Pleading dog"}, rgb(0.95, 0.52, 0.42),
            rgb(0.62, 0.34, 0.27), "bell.badge.fill"), // 119
        row(u"Impecunious", u"Having little or no money", {u"Empty pockets", u"Old coins", u"Worn shoes"},
            rgb(0.51, 0.54, 0.58), rgb(0.33, 0.35, 0.38), "bag"), // 120
        row(u"Persnickety", u"Placing too much emphasis on trivial details",
            {u"Tidy shelves", u"Ruler measuring", u"Sorted pencils"}, rgb(0.6, 0.45, 0.75),
            rgb(0.39, 0.29, 0.49), "checklist"), // 121
        row(u"Quotidian", u"Of or occurring every day; ordinary",
            {u"Morning commute", u"Kitchen table", u"Daily newspaper"}, rgb(0.44, 0.49, 0.59),
            rgb(0.29, 0.32, 0.38), "calendar"), // 122
        row(u"Persiflage", u"Light and slightly contemptuous mockery or banter",
            {u"Friends laughing", u"Cafe conversation", u"Jester"}, rgb(0.88, 0.58, 0.18),
            rgb(0.57, 0.38, 0.12), "theatermasks.fill"), // 123
        row(u"Zeitgeist", u"The defining spirit or mood of a period of history",
            {u"Times Square", u"Protest march", u"Vintage fashion"}, rgb(0.32, 0.37, 0.72),
            rgb(0.21, 0.24, 0.47), "clock.fill"), // 124
        row(u"Schadenfreude", u"Pleasure derived from another person's misfortune",
            {u"Smirking face", u"Banana peel", u"Comedy mask"}, rgb(0.51, 0.26, 0.51), rgb(0.33, 0.17, 0.33),
            "face.dashed"), // 125
        row(u"Weltschmerz", u"Sadness over the gap between the world and ideals",
            {u"Lonely pier", u"Gray horizon", u"Rain on window"}, rgb(0.4, 0.45, 0.55), rgb(0.26, 0.29, 0.36),
            "globe.europe.africa.fill"), // 126
        row(u"Duende", u"The mysterious power of art to deeply move a person",
            {u"Flamenco dancer", u"Spanish guitar", u"Stage spotlight"}, rgb(0.84, 0.34, 0.34),
            rgb(0.55, 0.22, 0.22), "guitars.fill"), // 127
        row(u"Fernweh", u"An ache for distant places one has never seen",
            {u"Airplane window", u"Distant mountains", u"Train journey"}, rgb(0.28, 0.48, 0.83),
            rgb(0.18, 0.31, 0.54), "airplane"), // 128
        row(u"Komorebi", u"Sunlight filtering through the leaves of trees (Japanese)",
            {u"Sunlight through trees", u"Forest light rays", u"Bamboo forest"}, rgb(0.37, 0.72, 0.42),
            rgb(0.24, 0.47, 0.27), "tree"), // 129
        row(u"Ubuntu", u"A belief in a universal bond that connects all humanity",
            {u"Community gathering", u"African village", u"Joined hands"}, rgb(0.81, 0.51, 0.21),
            rgb(0.53, 0.33, 0.14), "person.3"), // 130
        row(u"Meraki", u"Doing something with soul, creativity or love (Greek)",
            {u"Potter hands", u"Painter studio", u"Baking bread"}, rgb(0.95, 0.5, 0.4), rgb(0.62, 0.33, 0.26),
            "paintbrush.fill"), // 131
        row(u"Saudade", u"A deep longing for something or someone absent (Portuguese)",
            {u"Lisbon tram", u"Ocean horizon", u"Fado singer"}, rgb(0.34, 0.54, 0.89), rgb(0.22, 0.35, 0.58),
            "water.waves"), // 132
        row(u"Fl\u00E2neur", u"A person who strolls observing society and modern life",
            {u"Paris street cafe", u"Boulevard walking", u"Street photography"}, rgb(0.6, 0.52, 0.45),
            rgb(0.4, 0.35, 0.3), "figure.walk"), // 133
        row(u"Eunoia", u"Beautiful thinking; a well mind (literary)",
            {u"Peaceful mind", u"Sunlit meadow", u"Open journal"}, rgb(0.72, 0.62, 0.87),
            rgb(0.47, 0.4, 0.57), "brain"), // 134
        row(u"Apricity", u"The warmth of the sun in winter",
            {u"Winter sunshine", u"Snowy sunlight", u"Frosty morning sun"}, rgb(0.86, 0.56, 0.16),
            rgb(0.56, 0.36, 0.1), "snowflake"), // 135
        row(u"Psithurism", u"The sound of wind whispering through the trees",
            {u"Wind in trees", u"Swaying pines", u"Forest breeze"}, rgb(0.25, 0.45, 0.35),
            rgb(0.16, 0.29, 0.23), "wind"), // 136
        row(u"Chrysalism", u"The calm of being indoors during a thunderstorm",
            {u"Cozy rainy room", u"Thunderstorm window", u"Candle and rain"}, rgb(0.34, 0.39, 0.74),
            rgb(0.22, 0.25, 0.48), "cloud.bolt.fill"), // 137
        row(u"Vellichor", u"The wistfulness of used bookshops",
            {u"Used bookstore", u"Old books", u"Library ladder"}, rgb(0.58, 0.43, 0.33),
            rgb(0.38, 0.28, 0.21), "books.vertical.fill"), // 138
        row(u"Numinous", u"Having a strong spiritual or mysterious quality",
            {u"Temple light", u"Sacred grove", u"Cathedral rays"}, rgb(0.62, 0.47, 0.77), rgb(0.25, 0.5, 0.6),
            "moon.stars.fill"), // 139
        row(u"Phosphenes", u"Lights seen when rubbing your closed eyes",
            {u"Abstract light", u"Colorful bokeh", u"Neon swirls"}, rgb(0.51, 0.26, 0.51),
            rgb(0.33, 0.17, 0.33), "eye"), // 140
        row(u"Aurora", u"A natural light display in the sky, especially near polar regions",
            {u"Aurora borealis", u"Northern lights Norway", u"Night sky green"}, rgb(0.25, 0.55, 0.45),
            rgb(0.45, 0.25, 0.55), "moon.stars.fill"), // 141
        row(u"Zephyr", u"A soft, gentle breeze from the west",
            {u"Gentle breeze", u"Wheat field wind", u"Flying kite"}, rgb(0.49, 0.84, 0.74),
            rgb(0.32, 0.55, 0.48), "wind"), // 142
        row(u"Oneiric", u"Relating to dreams; dreamlike", {u"Sleeping moon", u"Surreal art", u"Cloud dream"},
            rgb(0.45, 0.4, 0.58), rgb(0.28, 0.22, 0.42), "moon.stars.fill"), // 143
    };
}
} // namespace

const QList<DailyWordEntry>& WordPool::wordPool()
{
    // A function-local static: C++ runs its initialiser exactly once, also
    // when two threads ask first at the same moment.
    static const QList<DailyWordEntry> pool = buildPool();
    return pool;
}
