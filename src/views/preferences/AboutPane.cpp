/*
 * Builds the About pane: a title, then the brand book symbol beside one readable block that holds
 * the app's name, version line and a one-line description, then one button. The block is given an
 * accessible name that joins these three texts, so a reader hears them as one stop. The button
 * marks the welcome flow as not completed in the shared settings, and then calls the callback the
 * constructor was handed.
 */
#include "views/preferences/AboutPane.h"

#include "utilities/AppColors.h"
#include "utilities/AppGradients.h"
#include "utilities/Settings.h"
#include "views/preferences/PreferencesStyle.h"
#include "views/widgets/ReadableBlock.h"
#include "views/widgets/Symbols.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// Falls back to fallbackVersion when the application has no version set. It is called twice, for
// the visible line and for the accessible name, so the two always agree.
QString AboutPane::versionLine()
{
    const QString version = QCoreApplication::applicationVersion();
    return QStringLiteral("Version ") + (version.isEmpty() ? QString::fromLatin1(fallbackVersion) : version);
}

AboutPane::AboutPane(std::function<void()> showWelcomeAgain, QWidget* parent)
    : QWidget(parent), m_showWelcomeAgain(std::move(showWelcomeAgain))
{
    setObjectName(QStringLiteral("aboutPane"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(20);
    column->addWidget(PreferencesStyle::paneTitle(QStringLiteral("About"), "info.circle"_sym, this));

    auto* identity = new QHBoxLayout();
    identity->setSpacing(16);
    auto* book = new QLabel(this);
    book->setObjectName(QStringLiteral("aboutSymbol"));
    Symbols::apply(book, "book.closed"_sym, 40, AppGradients::brand());
    identity->addWidget(book, 0, Qt::AlignVCenter);
    // The name, the version and the line about the app: one stop of the
    // keyboard, read whole, before the pane's one button.
    auto* identityTexts = new ReadableBlock(this);
    identityTexts->setObjectName(QStringLiteral("aboutTexts"));
    auto* texts = new QVBoxLayout(identityTexts);
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(4);
    auto* name = new QLabel(QStringLiteral("Quillomarch"), this);
    name->setTextFormat(Qt::PlainText);
    name->setFont(PreferencesStyle::font(this, 18, QFont::Bold));
    texts->addWidget(name);
    QLabel* version = PreferencesStyle::secondaryText(versionLine(), 12, this);
    version->setObjectName(QStringLiteral("versionLine"));
    texts->addWidget(version);
    const QString about = QStringLiteral("A menu bar app for dictionary lookups and quillomarching.");
    texts->addWidget(PreferencesStyle::secondaryText(about, 12, this));
    // The three texts are joined with ". ", for example "Quillomarch. Version … . A menu bar app
    // …", so a reader hears them as sentences.
    identityTexts->setAccessibleName(name->text() + QStringLiteral(". ") + versionLine() +
                                     QStringLiteral(". ") + about);
    identity->addWidget(identityTexts, 1);
    column->addLayout(identity);

    QPushButton* again = PreferencesStyle::borderedButton(QStringLiteral("Show Welcome Again"),
                                                          AppColors::accent().toQColor(), 13, this);
    again->setObjectName(QStringLiteral("showWelcomeAgainButton"));
    connect(again, &QPushButton::clicked, this, [this] {
        // Written first: quitting before the flow is finished shows it at the next start too.
        Settings::shared().setValue(SettingsKeys::hasCompletedWelcome, false);
        // The callback may be empty; the setting is reset even then, so the welcome flow shows at
        // the next start.
        if (m_showWelcomeAgain) {
            m_showWelcomeAgain();
        }
    });
    column->addWidget(again, 0, Qt::AlignLeft);
}
