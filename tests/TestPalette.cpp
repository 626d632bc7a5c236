/*
 * Checks the app's look against fixed expectations: the named brand colours and their exact
 * channel values, the shape and stops of each brand gradient, the contrast maths that picks
 * readable colours and opacities, the symbol set against every symbol the sources name, and a
 * hinted line edit against Qt's own placeholder. Each data function feeds rows to the test slot of
 * the same name, which fetches them and compares what the app's utilities return. Most cases are
 * pure calls; the symbol and hint cases build real widgets and render them, and the hint case also
 * queries the accessibility interface Qt exposes.
 */
#include "TestEnvironment.h"
#include "TestBuildPaths.h"

#include "utilities/AppColors.h"
#include "utilities/AppGradients.h"
#include "utilities/Contrast.h"
#include "views/widgets/HintedLineEdit.h"
#include "views/widgets/Symbols.h"

#include <QAccessible>
#include <QApplication>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QToolButton>
#include <QtTest>

#include <thread>

class TestPalette : public QObject
{
    Q_OBJECT

private slots:
    void namedColoursAreTheirBaseColours();
    void componentsAreExact();
    void gradients_data();
    void gradients();
    void firstReadsFromManyThreadsAgree();
    void contrastRatios_data();
    void contrastRatios();
    void readableColours_data();
    void readableColours();
    void readableOpacities_data();
    void readableOpacities();
    void everySymbolNamedInCodeHasADrawing();
    void symbolsTintAndCarryTheirName();
    void menuBarIconIsShipped();
    void hintsDrawAsPlaceholdersAndAreNotRead_data();
    void hintsDrawAsPlaceholdersAndAreNotRead();
};

// Each named colour is pinned to the 8-bit channels it is built from, so a change to a brand
// colour shows up here before it shows up in a gradient or contrast row below.
void TestPalette::namedColoursAreTheirBaseColours()
{
    QCOMPARE(AppColors::accent(), BrandColor::fromRgb8(225, 48, 108));
    QCOMPARE(AppColors::vibrant(), BrandColor::fromRgb8(193, 53, 132));
    QCOMPARE(AppColors::accentPurple(), BrandColor::fromRgb8(131, 58, 180));
    QCOMPARE(AppColors::accentWarm(), BrandColor::fromRgb8(255, 122, 0));
}

// Channels are stored as fractions of 255 and compared exactly, not within a tolerance: 122/255 is
// 0.47843137254901963, 225/255 is 0.8823529411764706, 48/255 is 0.18823529411764706 and 108/255 is
// 0.4235294117647059.
void TestPalette::componentsAreExact()
{
    QCOMPARE(AppColors::accentWarm().green, 0.47843137254901963);
    QCOMPARE(AppColors::accentWarm().blue, 0.0);
    QCOMPARE(AppColors::accent().red, 0.8823529411764706);
    QCOMPARE(AppColors::accent().green, 0.18823529411764706);
    QCOMPARE(AppColors::accent().blue, 0.4235294117647059);
}

// Start and end are in the gradient's unit box: brand runs from bottom left (0,1) to top right
// (1,0), the horizontal ones across the middle line y=0.5, the vertical one down x=0.5. The soft
// and wash rows have three stops and are translucent at both ends.
void TestPalette::gradients_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QPointF>("start");
    QTest::addColumn<QPointF>("end");
    QTest::addColumn<int>("stops");
    QTest::addColumn<double>("firstOpacity");
    QTest::addColumn<double>("lastOpacity");
    QTest::newRow("brand") << "brand" << QPointF(0, 1) << QPointF(1, 0) << 5 << 1.0 << 1.0;
    QTest::newRow("brandHorizontal") << "brandHorizontal" << QPointF(0, 0.5) << QPointF(1, 0.5) << 5 << 1.0 << 1.0;
    QTest::newRow("brandVertical") << "brandVertical" << QPointF(0.5, 0) << QPointF(0.5, 1) << 5 << 1.0 << 1.0;
    QTest::newRow("brandSoft") << "brandSoft" << QPointF(0, 1) << QPointF(1, 0) << 3 << 0.16 << 0.12;
    QTest::newRow("brandWash") << "brandWash" << QPointF(0, 0.5) << QPointF(1, 0.5) << 3 << 0.10 << 0.08;
}

void TestPalette::gradients()
{
    QFETCH(QString, name);
    QFETCH(QPointF, start);
    QFETCH(QPointF, end);
    QFETCH(int, stops);
    QFETCH(double, firstOpacity);
    QFETCH(double, lastOpacity);
    // Maps each row's name to its gradient; a name missing here would give a null pointer that the
    // next line dereferences, so a new row needs a new entry.
    const QMap<QString, const BrandGradient*> all{
        {"brand", &AppGradients::brand()},         {"brandHorizontal", &AppGradients::brandHorizontal()},
        {"brandVertical", &AppGradients::brandVertical()}, {"brandSoft", &AppGradients::brandSoft()},
        {"brandWash", &AppGradients::brandWash()}};
    const BrandGradient& g = *all.value(name);
    QCOMPARE(g.start, start);
    QCOMPARE(g.end, end);
    QCOMPARE(int(g.stops.size()), stops);
    // Stops are evenly spaced: with 5 stops positions are 0, 0.25, 0.5, 0.75, 1; with 3 they are
    // 0, 0.5, 1.
    for (int i = 0; i < stops; ++i) {
        QCOMPARE(g.stops[size_t(i)].position, double(i) / (stops - 1));
    }
    QCOMPARE(g.stops.front().color.opacity, firstOpacity);
    QCOMPARE(g.stops.back().color.opacity, lastOpacity);
    // Whatever their opacity, every gradient runs from the warm orange to the purple;
    // withOpacity(1) strips the fade so only the hue is compared.
    QCOMPARE(g.stops.front().color.withOpacity(1), AppColors::accentWarm());
    QCOMPARE(g.stops.back().color.withOpacity(1), AppColors::accentPurple());
    // A three-stop gradient has the accent at its middle stop, faded like the ends; a five-stop
    // one has the accent fully opaque at index 2 and must match brand stop for stop.
    if (stops == 3) {
        QCOMPARE(g.stops[1].color.withOpacity(1), AppColors::accent());
    } else {
        QCOMPARE(g.stops[2].color, AppColors::accent());
        for (size_t i = 0; i < 5; ++i) { // the three opaque gradients share their stops
            QCOMPARE(g.stops[i].color, AppGradients::brand().stops[i].color);
        }
    }
}

// Expected ratios are met within 0.01, so two-place values such as 4.54 stand for the computed
// ratio. The last row expects the same 21 as opaque black on white, so the ratio is taken from the
// colour's channels and its alpha plays no part.
void TestPalette::contrastRatios_data()
{
    QTest::addColumn<QColor>("a");
    QTest::addColumn<QColor>("b");
    QTest::addColumn<double>("ratio");
    QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
    QTest::newRow("either way round") << QColor(Qt::white) << QColor(Qt::black) << 21.0;
    QTest::newRow("a colour on itself") << QColor(0x83, 0x3A, 0xB4) << QColor(0x83, 0x3A, 0xB4) << 1.0;
    QTest::newRow("#767676 on white, just enough") << QColor(0x76, 0x76, 0x76) << QColor(Qt::white) << 4.54;
    QTest::newRow("white on the brand orange") << QColor(Qt::white) << QColor(0xFF, 0x7A, 0x00) << 2.61;
    QTest::newRow("the brand purple on a dark row") << QColor(0x83, 0x3A, 0xB4) << QColor(0x36, 0x36, 0x36) << 1.86;
    QTest::newRow("opacity is not contrast") << QColor(0, 0, 0, 10) << QColor(Qt::white) << 21.0;
}

void TestPalette::contrastRatios()
{
    QFETCH(QColor, a);
    QFETCH(QColor, b);
    QFETCH(double, ratio);
    QVERIFY2(std::abs(Contrast::ratio(a, b) - ratio) < 0.01, qPrintable(QString::number(Contrast::ratio(a, b))));
}

// Each row gives a wanted colour and the backgrounds it must read on; unchanged says whether
// readable() may hand it back as is. The two-background row pairs a dark row with the same row
// under a faint orange wash, so one colour has to clear both.
void TestPalette::readableColours_data()
{
    QTest::addColumn<QColor>("wanted");
    QTest::addColumn<QList<QColor>>("backgrounds");
    QTest::addColumn<bool>("unchanged");
    const QColor lightRow(Qt::white);
    const QColor darkRow(0x36, 0x36, 0x36);
    const QColor purple(0x83, 0x3A, 0xB4);
    const QColor orange(0xFF, 0x7A, 0x00);
    QTest::newRow("already readable: kept") << QColor(Qt::black) << QList<QColor>{lightRow} << true;
    QTest::newRow("purple on white: kept") << purple << QList<QColor>{lightRow} << true;
    QTest::newRow("orange on white: darkened") << orange << QList<QColor>{lightRow} << false;
    QTest::newRow("purple on a dark row: lightened") << purple << QList<QColor>{darkRow} << false;
    QTest::newRow("on two backgrounds at once")
        << orange << QList<QColor>{darkRow, Contrast::composite(QColor(255, 122, 0, 25), darkRow)} << false;
    QTest::newRow("mid grey: the better end") << QColor(0x80, 0x80, 0x80) << QList<QColor>{QColor(0x77, 0x77, 0x77)}
                                              << false;
}

// Every background must reach Contrast::textMinimum whatever the row, then the row decides whether
// the colour had to move at all.
void TestPalette::readableColours()
{
    QFETCH(QColor, wanted);
    QFETCH(QList<QColor>, backgrounds);
    QFETCH(bool, unchanged);
    const QColor readable = Contrast::readable(wanted, backgrounds);
    for (const QColor& background : backgrounds) {
        QVERIFY2(Contrast::ratio(readable, background) >= Contrast::textMinimum,
                 qPrintable(readable.name() + " on " + background.name()));
    }
    QCOMPARE(readable == wanted, unchanged);
    // A changed colour must land just over the threshold on the first background, less than 0.1
    // above it; with several backgrounds the tightest one need not be the first, so the check is
    // skipped.
    if (!unchanged) {
        // The least change that reads: a little less would not.
        QVERIFY(Contrast::ratio(readable, backgrounds.first()) < Contrast::textMinimum + 0.1 ||
                backgrounds.size() > 1);
    }
}

// expected is one of three outcomes: kept (returned unchanged), raised (same colour, more opaque)
// or recoloured (opaque, different colour). The orange row is recoloured because even fully opaque
// it does not read on white.
void TestPalette::readableOpacities_data()
{
    QTest::addColumn<QColor>("wanted");
    QTest::addColumn<QList<QColor>>("backgrounds");
    QTest::addColumn<QString>("expected"); // kept, raised or recoloured
    const QColor lightWindow(0xEF, 0xEF, 0xEF);
    const QColor darkWindow(0x32, 0x32, 0x32);
    QTest::newRow("half black on a light window: raised") << QColor(0, 0, 0, 128) << QList<QColor>{lightWindow}
                                                          << "raised";
    QTest::newRow("a faint placeholder on a light window: raised")
        << QColor(0, 0, 0, 64) << QList<QColor>{lightWindow, QColor(Qt::white)} << "raised";
    QTest::newRow("half light text on a dark window: raised")
        << QColor(0xEE, 0xEE, 0xEE, 128) << QList<QColor>{darkWindow, QColor(0x1E, 0x1E, 0x1E)} << "raised";
    QTest::newRow("strong enough already: kept") << QColor(0, 0, 0, 204) << QList<QColor>{QColor(Qt::white)}
                                                 << "kept";
    QTest::newRow("opaque and readable: kept") << QColor(Qt::black) << QList<QColor>{lightWindow} << "kept";
    QTest::newRow("not even whole: recoloured") << QColor(0xFF, 0x7A, 0x00, 128) << QList<QColor>{QColor(Qt::white)}
                                                << "recoloured";
}

// Dimmed text keeps its colour and takes on only the opacity it needs.
void TestPalette::readableOpacities()
{
    QFETCH(QColor, wanted);
    QFETCH(QList<QColor>, backgrounds);
    QFETCH(QString, expected);
    const QColor readable = Contrast::readableOpacity(wanted, backgrounds);
    for (const QColor& background : backgrounds) {
        // The returned colour is first laid over each background, as it would be painted, and the
        // blend is measured against that background.
        const double ratio = Contrast::ratio(Contrast::composite(readable, background), background);
        QVERIFY2(ratio >= Contrast::textMinimum, qPrintable(QStringLiteral("%1 at %2 on %3: %4:1")
                                                                .arg(readable.name())
                                                                .arg(readable.alphaF())
                                                                .arg(background.name())
                                                                .arg(ratio)));
    }
    if (expected == "kept") {
        QCOMPARE(readable, wanted);
    } else if (expected == "raised") {
        // QColor::rgb() reports the colour as opaque, so this compares only the colour channels
        // and leaves the raised alpha out.
        QCOMPARE(readable.rgb(), wanted.rgb()); // the same colour
        // A raised alpha stays below 1: reaching full opacity is not needed when a partial one
        // reads.
        QVERIFY(readable.alphaF() > wanted.alphaF() && readable.alphaF() < 1);
        // The least that reads: a little less does not, on one of them.
        QColor less = readable;
        // One hundredth less opacity must fall short on at least one background, which shows the
        // returned alpha is the lowest that reads rather than any that does.
        less.setAlphaF(readable.alphaF() - 0.01f);
        bool short_ = false;
        for (const QColor& background : backgrounds) {
            short_ = short_ ||
                     Contrast::ratio(Contrast::composite(less, background), background) < Contrast::textMinimum;
        }
        QVERIFY(short_);
    } else {
        // Recoloured text is fully opaque and no longer the wanted colour.
        QCOMPARE(readable.alphaF(), 1.0f);
        QVERIFY(readable.rgb() != wanted.rgb());
    }
}

// Eight threads make the first call to brandVertical() at once, and all must get the very object a
// later call returns, so the lazily built gradient is built once and shared. Each thread writes
// only its own preallocated slot in seen, so the vector itself is never resized while they run.
void TestPalette::firstReadsFromManyThreadsAgree()
{
    std::vector<std::thread> threads;
    std::vector<const BrandGradient*> seen(8);
    for (size_t i = 0; i < seen.size(); ++i) {
        threads.emplace_back([&seen, i] { seen[i] = &AppGradients::brandVertical(); });
    }
    for (auto& t : threads) {
        t.join();
    }
    for (const auto* g : seen) {
        QCOMPARE(g, &AppGradients::brandVertical());
    }
}

void TestPalette::everySymbolNamedInCodeHasADrawing()
{
    // Matches string literals with the _sym suffix whose text has no quote or backslash, capturing
    // the name between the quotes, e.g. "sparkles"_sym gives sparkles.
    const QRegularExpression literal(QStringLiteral("\"([^\"\\\\]+)\"_sym"));
    QStringList missing;
    int found = 0;
    // Every .cpp and .h under the source tree's src directory, in any subdirectory, is scanned; a
    // file that cannot be opened fails the test at once.
    QDirIterator it(QStringLiteral(QUILLOMARCH_SOURCE_DIR "/src"), {"*.cpp", "*.h"}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        for (auto m = literal.globalMatch(text); m.hasNext();) {
            const QString name = m.next().captured(1);
            ++found;
            if (!Symbols::exists(name)) {
                // Each missing name is listed with the file it was found in, so one failure
                // reports every gap together.
                missing << name + " (" + QFileInfo(file).fileName() + ")";
            }
        }
    }
    QVERIFY2(missing.isEmpty(), qPrintable("symbols used in code without a drawing: " + missing.join(", ")));
    // The set covers every name the views are drawn with, used yet or not.
    QFile list(QStringLiteral(QUILLOMARCH_SOURCE_DIR "/resources/symbols/symbols.txt"));
    QVERIFY(list.open(QIODevice::ReadOnly));
    // symbols.txt is read one name per line; blank lines and surrounding whitespace are skipped,
    // and each remaining name must have a drawing whether any code uses it yet.
    for (const QByteArray& name : list.readAll().split('\n')) {
        if (!name.trimmed().isEmpty()) {
            QVERIFY2(Symbols::exists(QString::fromUtf8(name.trimmed())), name.constData());
        }
    }
}

void TestPalette::symbolsTintAndCarryTheirName()
{
    QToolButton button;
    // Applying a symbol must record its name on the widget under Symbols::propertyName, read back
    // as a string.
    Symbols::apply(&button, "xmark.circle.fill"_sym, 16, Qt::red);
    QCOMPARE(button.property(Symbols::propertyName).toString(), QString("xmark.circle.fill"));

    const QImage image = Symbols::pixmap("xmark.circle.fill"_sym, 32, QColor(Qt::red)).toImage();
    int tinted = 0;
    // Every clearly opaque pixel (alpha over 200) must carry the tint's red and green channels
    // exactly; more than 50 of them at 32 pixels shows the symbol drew something and not a speck.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() > 200) {
                QCOMPARE(c.red(), 255);
                QCOMPARE(c.green(), 0);
                ++tinted;
            }
        }
    }
    QVERIFY2(tinted > 50, "the symbol should draw opaque pixels in the tint colour");

    QLabel label;
    // The same call also takes a gradient instead of a colour, and must leave the label with its
    // name and a pixmap.
    Symbols::apply(&label, "sparkles"_sym, 20, AppGradients::brand());
    QCOMPARE(label.property(Symbols::propertyName).toString(), QString("sparkles"));
    QVERIFY(!label.pixmap().isNull());
}

void TestPalette::menuBarIconIsShipped()
{
    QVERIFY(QFile::exists(":/images/MenuBarIcon.svg"));
}

// Alignment travels as an int because it is stored in the row as a plain integer and turned back
// into Qt::Alignment when applied. Rows cover a stylesheet with no border, a left text margin, a
// hint too long to fit, top alignment, and centred fields with and without focus.
void TestPalette::hintsDrawAsPlaceholdersAndAreNotRead_data()
{
    QTest::addColumn<QString>("styleSheet");
    QTest::addColumn<QMargins>("textMargins");
    QTest::addColumn<int>("alignment");
    QTest::addColumn<bool>("focused");
    QTest::addColumn<QString>("hint");

    const int left = int(Qt::AlignLeft | Qt::AlignVCenter);
    QTest::newRow("plain field") << QString() << QMargins() << left << false << "Search words...";
    QTest::newRow("borderless, with the keyboard")
        << "QLineEdit { background: transparent; border: none; padding: 0; }" << QMargins() << left << true
        << "Look up a word...";
    QTest::newRow("a margin before the text")
        << "QLineEdit { border: 2px solid transparent; border-radius: 4px; }" << QMargins(8, 0, 0, 0) << left
        << false << QStringLiteral("—");
    QTest::newRow("too long for the field: cut")
        << QString() << QMargins() << left << false
        << "A hint far longer than the field it is drawn in, which Qt cuts with an ellipsis";
    QTest::newRow("at the top") << QString() << QMargins(0, 4, 0, 0) << int(Qt::AlignLeft | Qt::AlignTop)
                                << false << "Paste your API key";
    QTest::newRow("centred, without the keyboard")
        << QString() << QMargins() << int(Qt::AlignCenter) << false << "Search words...";
    QTest::newRow("centred, with the keyboard: hidden")
        << QString() << QMargins() << int(Qt::AlignCenter) << true << "Search words...";
}

// A hint is drawn as Qt draws a placeholder, pixel for pixel, wherever the
// field's style puts its text; a reader is not told it as the field's
// description, where Qt tells a placeholder.
void TestPalette::hintsDrawAsPlaceholdersAndAreNotRead()
{
    QFETCH(QString, styleSheet);
    QFETCH(QMargins, textMargins);
    QFETCH(int, alignment);
    QFETCH(bool, focused);
    QFETCH(QString, hint);

    // A cursor that blinks could be drawn in one picture and not the other.
    const int flash = QApplication::cursorFlashTime();
    QApplication::setCursorFlashTime(0);
    const auto restore = qScopeGuard([flash] { QApplication::setCursorFlashTime(flash); });
    // A plain QLineEdit with Qt's placeholder and a HintedLineEdit with the hint get the same
    // style, margins, alignment, accessible name and size, so any pixel difference comes from how
    // the hint is drawn.
    QWidget window;
    auto* placeholder = new QLineEdit(&window);
    auto* hinted = new HintedLineEdit(&window);
    placeholder->setPlaceholderText(hint);
    hinted->setHint(hint);
    for (QLineEdit* field : {placeholder, static_cast<QLineEdit*>(hinted)}) {
        field->setStyleSheet(styleSheet);
        field->setTextMargins(textMargins);
        field->setAlignment(Qt::Alignment(alignment));
        field->setAccessibleName(QStringLiteral("Field"));
        field->resize(180, 30);
    }
    // The hinted field sits below the plain one so the two never overlap in the shown window.
    hinted->move(0, 40);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Each field is given or denied focus before rendering, then rendered onto a white image of
    // its own size, so both pictures share the same background and state.
    const auto picture = [&](QLineEdit* field) {
        if (focused) {
            field->setFocus(Qt::OtherFocusReason);
        } else {
            field->clearFocus(); // the window hands its first field the keyboard as it shows
        }
        QImage image(field->size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        field->render(&image);
        return image;
    };
    const QImage expected = picture(placeholder);
    const QImage drawn = picture(hinted);
    QVERIFY2(drawn == expected, "the hint is not drawn where and as the placeholder is");
    // Drawn at all, where Qt draws one: not an empty field compared with an empty field.
    hinted->setHint(QString());
    QCOMPARE(picture(hinted) == expected, alignment == int(Qt::AlignCenter) && focused);

    // The hint must not be reported as the accessible description, while Qt's placeholder is
    // reported there; both fields carry the same accessible name, so only the description tells
    // them apart.
    QCOMPARE(QAccessible::queryAccessibleInterface(hinted)->text(QAccessible::Description), QString());
    QCOMPARE(QAccessible::queryAccessibleInterface(placeholder)->text(QAccessible::Description), hint);
}

QUILLOMARCH_GUITEST_MAIN(TestPalette)
#include "TestPalette.moc"
