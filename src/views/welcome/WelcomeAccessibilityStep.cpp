/*
 * Shows the welcome flow's accessibility step: an explanation, then either two buttons for getting
 * the permission or a green confirmation, picked from what SelectionPermission reports. Both
 * buttons end in checked(), which marks that the user has checked, refreshes, and, while the
 * permission is still missing, speaks the notice through a ReaderNotice. refresh() reads the
 * permission afresh each time, chooses what is visible, rewrites the notice and emits
 * contentChanged. missingNotice and showsConfirmation report that choice by visibility relative to
 * a parent, so they answer even while the step is hidden.
 */
#include "views/welcome/WelcomeAccessibilityStep.h"

#include "services/input/AccessibilityMonitor.h"
#include "views/welcome/WelcomeFocusLabel.h"
#include "views/widgets/GradientPainter.h"
#include "views/widgets/ReaderNotice.h"
#include "views/widgets/RoundedBox.h"
#include "views/widgets/Symbols.h"
#include "views/widgets/SystemColors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Colours are written as #AARRGGBB so their opacity survives; the focus border is the text colour
// at 60% opacity.
QString buttonSheet(const QColor& fill, const QColor& pressed, const QColor& text, const QColor& border)
{
    // Placeholders are numbered, so the arguments must stay in the order fill, pressed, text,
    // border, focus even though %3 appears before %4 in the text.
    return QStringLiteral("QPushButton { background: %1; color: %3; border: 1px solid %4; border-radius: 7px;"
                          " padding: 11px 12px; font-size: 13px; font-weight: 500; }"
                          "QPushButton:pressed { background: %2; }"
                          "QPushButton:focus { border: 1.5px solid %5; }")
        .arg(fill.name(QColor::HexArgb), pressed.name(QColor::HexArgb), text.name(QColor::HexArgb),
             border.name(QColor::HexArgb), SystemColors::withOpacity(text, 0.6).name(QColor::HexArgb));
}
} // namespace

WelcomeAccessibilityStep::WelcomeAccessibilityStep(SelectionPermission& permission, std::function<void()> openSettings,
                                                   QWidget* parent)
    : QWidget(parent), m_permission(permission)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // What the permission means on this desktop, in the alert's words.
    auto* explanation = new QLabel(QStringLiteral("Definition popups and global shortcuts need ") +
                                       AccessibilityMonitor::permissionRequirement() + QLatin1Char('.'),
                                   this);
    explanation->setWordWrap(true);
    QFont explanationFont = font();
    explanationFont.setPixelSize(14);
    explanation->setFont(explanationFont);
    QPalette secondary = explanation->palette();
    secondary.setColor(QPalette::WindowText, SystemColors::secondary(this));
    explanation->setPalette(secondary);
    explanation->setObjectName(QStringLiteral("accessibilityExplanation"));
    explanation->setContentsMargins(0, 0, 0, 18);
    column->addWidget(explanation);

    // Not granted: the two ways to grant it.
    auto* buttons = new QWidget(this);
    m_buttons = buttons;
    auto* buttonColumn = new QVBoxLayout(buttons);
    buttonColumn->setContentsMargins(0, 0, 0, 0);
    buttonColumn->setSpacing(10);
    const QColor accent = SystemColors::accent(this);
    // No settings pane grants this here: the first button checks the session again.
    auto* open = new QPushButton(QStringLiteral("Check Again"), buttons);
    open->setObjectName(QStringLiteral("openSystemSettingsButton"));
    Symbols::apply(open, "arrow.clockwise"_sym, 14, Qt::white);
    open->setStyleSheet(buttonSheet(accent, accent.darker(115), Qt::white, accent));
    pointingHandCursor(open);
    auto* request = new QPushButton(QStringLiteral("Request permission"), buttons);
    request->setObjectName(QStringLiteral("requestPermissionButton"));
    const QColor primary = SystemColors::primary(this);
    request->setStyleSheet(buttonSheet(SystemColors::controlBackground(this), SystemColors::withOpacity(primary, 0.08),
                                       primary, SystemColors::withOpacity(primary, 0.18)));
    pointingHandCursor(request);
    // Not auto-default, so Enter pressed elsewhere in the step does not trigger either button.
    for (QPushButton* button : {open, request}) {
        button->setAutoDefault(false);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        buttonColumn->addWidget(button);
    }
    // An empty openSettings is skipped, and the check runs either way.
    connect(open, &QPushButton::clicked, this, [this, openSettings = std::move(openSettings)] {
        if (openSettings) {
            openSettings();
        }
        checked();
    });
    // The check follows the request at once; a request that grants nothing right away leaves the
    // notice showing.
    connect(request, &QPushButton::clicked, this, [this] {
        m_permission.requestPermission();
        checked();
    });

    // After a check that changed nothing: what the session still lacks, so
    // the buttons never seem to do nothing.
    m_notice = new QWidget(buttons);
    m_notice->setObjectName(QStringLiteral("permissionMissingNotice"));
    auto* noticeRow = new QHBoxLayout(m_notice);
    noticeRow->setContentsMargins(0, 4, 0, 0);
    noticeRow->setSpacing(8);
    auto* warning = new QLabel(m_notice);
    Symbols::apply(warning, "exclamationmark.triangle.fill"_sym, 13, QColor(0xFF, 0x95, 0x00));
    noticeRow->addWidget(warning, 0, Qt::AlignTop);
    m_noticeText = new QLabel(m_notice);
    m_noticeText->setObjectName(QStringLiteral("permissionMissingText"));
    m_noticeText->setWordWrap(true);
    m_noticeText->setTextFormat(Qt::PlainText);
    QFont noticeFont = font();
    noticeFont.setPixelSize(12);
    m_noticeText->setFont(noticeFont);
    QPalette noticePalette = m_noticeText->palette();
    noticePalette.setColor(QPalette::WindowText, SystemColors::secondary(this));
    m_noticeText->setPalette(noticePalette);
    noticeRow->addWidget(m_noticeText, 1);
    m_notice->hide();
    buttonColumn->addWidget(m_notice);
    m_noticeSaid = new ReaderNotice(this);
    m_noticeSaid->setObjectName(QStringLiteral("permissionMissingSaid"));

    // Granted: the confirmation.
    auto* confirmation = new RoundedBox(this);
    m_confirmation = confirmation;
    confirmation->setObjectName(QStringLiteral("accessibilityEnabledRow"));
    const QColor green = SystemColors::green(this);
    confirmation->setRadius(10);
    confirmation->setFill(SystemColors::withOpacity(green, 0.12));
    // The words are a keyboard stop, after the step's title, so a reader
    // hears them where they are read; their room for the focus ring comes
    // out of the row's, so they sit where plain words would.
    const QMargins ring = WelcomeFocusLabel::ringRoom;
    auto* confirmationRow = new QHBoxLayout(confirmation);
    // The label's focus-ring room is taken out of the row's margins, and its left side out of the
    // spacing, so the text lines up as plain words would while the left margin stays 14.
    confirmationRow->setContentsMargins(14, 14 - ring.top(), 14 - ring.right(), 14 - ring.bottom());
    confirmationRow->setSpacing(10 - ring.left());
    auto* check = new QLabel(confirmation);
    Symbols::apply(check, "checkmark.circle.fill"_sym, 20, green);
    confirmationRow->addWidget(check);
    auto* enabled = new WelcomeFocusLabel(QStringLiteral("Accessibility is enabled."), confirmation);
    enabled->setObjectName(QStringLiteral("accessibilityEnabledText"));
    // Reached with Tab but not taken by a click.
    enabled->setFocusPolicy(Qt::TabFocus);
    QFont enabledFont = font();
    enabledFont.setPixelSize(14);
    enabledFont.setWeight(QFont::Medium);
    enabled->setFont(enabledFont);
    QPalette greenText = enabled->palette();
    greenText.setColor(QPalette::WindowText, green);
    enabled->setPalette(greenText);
    confirmationRow->addWidget(enabled, 1);

    // Only one of the two is shown, so the column is as tall as that one.
    column->addWidget(buttons);
    column->addWidget(confirmation);
    column->addStretch();
    // The first refresh runs before any check, so the notice starts hidden.
    refresh();
}

void WelcomeAccessibilityStep::checked()
{
    // Set before refresh, which shows the notice only after a check.
    m_hasChecked = true;
    refresh();
    // The check's answer, to the one who pressed the button: the line's new
    // text alone reaches a screen reader without its words.
    if (!m_permission.hasAccessibilityPermission()) {
        // Only a failed check speaks; a granted one shows the confirmation instead.
        m_noticeSaid->say(m_noticeText->text());
    }
}

void WelcomeAccessibilityStep::refresh()
{
    const bool granted = m_permission.hasAccessibilityPermission();
    const QString problem = m_permission.permissionProblem();
    // The notice needs both a check by the user and a missing permission.
    const bool showNotice = m_hasChecked && !granted;
    // The permission's own problem text wins; when it is empty the notice reads "Still missing: "
    // followed by the requirement.
    m_noticeText->setText(problem.isEmpty() ? QStringLiteral("Still missing: ") +
                                                  AccessibilityMonitor::permissionRequirement() + QLatin1Char('.')
                                            : problem);
    m_notice->setVisible(showNotice);
    m_buttons->setVisible(!granted);
    m_confirmation->setVisible(granted);
    emit contentChanged();
}

QString WelcomeAccessibilityStep::missingNotice() const
{
    // Visibility relative to the buttons widget reflects the notice's own flag even when the step
    // or window is hidden; hidden gives an empty string.
    return m_notice->isVisibleTo(m_notice->parentWidget()) ? m_noticeText->text() : QString();
}

bool WelcomeAccessibilityStep::showsConfirmation() const
{
    // Relative to the step, so the answer holds before the step itself is shown.
    return m_confirmation->isVisibleTo(this);
}
