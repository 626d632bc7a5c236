#include "views/welcome/WelcomeAccessibilityStep.h"

#include "views/widgets/GradientPainter.h"
#include "views/widgets/RoundedBox.h"
#include "views/widgets/Symbols.h"
#include "views/widgets/SystemColors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
QString buttonSheet(const QColor& fill, const QColor& pressed, const QColor& text, const QColor& border)
{
    return QStringLiteral("QPushButton { background: %1; color: %3; border: 1px solid %4; border-radius: 7px;"
                          " padding: 11px 12px; font-size: 13px; font-weight: 500; }"
                          "QPushButton:pressed { background: %2; }"
                          "QPushButton:focus { border: 1.5px solid %5; }")
        .arg(fill.name(QColor::HexArgb), pressed.name(QColor::HexArgb), text.name(QColor::HexArgb),
             border.name(QColor::HexArgb), SystemColors::withOpacity(text, 0.6).name(QColor::HexArgb));
}
} // namespace

WelcomeAccessibilityStep::WelcomeAccessibilityStep(std::function<bool()> hasPermission,
                                                   std::function<void()> openSettings,
                                                   std::function<void()> requestPermission, QWidget* parent)
    : QWidget(parent), m_hasPermission(std::move(hasPermission)), m_state(new QStackedWidget(this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* explanation = new QLabel(
        QStringLiteral("Definition popups and global shortcuts need Accessibility permission in System Settings."),
        this);
    explanation->setWordWrap(true);
    QFont explanationFont = font();
    explanationFont.setPixelSize(14);
    explanation->setFont(explanationFont);
    QPalette secondary = explanation->palette();
    secondary.setColor(QPalette::WindowText, SystemColors::secondary(this));
    explanation->setPalette(secondary);
    explanation->setContentsMargins(0, 0, 0, 18);
    column->addWidget(explanation);

    // Not granted: the two ways to grant it.
    auto* buttons = new QWidget(m_state);
    auto* buttonColumn = new QVBoxLayout(buttons);
    buttonColumn->setContentsMargins(0, 0, 0, 0);
    buttonColumn->setSpacing(10);
    const QColor accent = SystemColors::accent(this);
    auto* open = new QPushButton(QStringLiteral("Open System Settings"), buttons);
    open->setObjectName(QStringLiteral("openSystemSettingsButton"));
    Symbols::apply(open, "gear"_sym, 14, Qt::white);
    open->setStyleSheet(buttonSheet(accent, accent.darker(115), Qt::white, accent));
    pointingHandCursor(open);
    auto* request = new QPushButton(QStringLiteral("Request permission"), buttons);
    request->setObjectName(QStringLiteral("requestPermissionButton"));
    const QColor primary = SystemColors::primary(this);
    request->setStyleSheet(buttonSheet(SystemColors::controlBackground(this), SystemColors::withOpacity(primary, 0.08),
                                       primary, SystemColors::withOpacity(primary, 0.18)));
    pointingHandCursor(request);
    for (QPushButton* button : {open, request}) {
        button->setAutoDefault(false);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        buttonColumn->addWidget(button);
    }
    connect(open, &QPushButton::clicked, this, [openSettings = std::move(openSettings)] {
        if (openSettings) {
            openSettings();
        }
    });
    connect(request, &QPushButton::clicked, this, [requestPermission = std::move(requestPermission)] {
        if (requestPermission) {
            requestPermission();
        }
    });

    // Granted: the confirmation.
    auto* confirmation = new RoundedBox(m_state);
    confirmation->setObjectName(QStringLiteral("accessibilityEnabledRow"));
    const QColor green = SystemColors::green(this);
    confirmation->setRadius(10);
    confirmation->setFill(SystemColors::withOpacity(green, 0.12));
    auto* confirmationRow = new QHBoxLayout(confirmation);
    confirmationRow->setContentsMargins(14, 14, 14, 14);
    confirmationRow->setSpacing(10);
    auto* check = new QLabel(confirmation);
    Symbols::apply(check, "checkmark.circle.fill"_sym, 20, green);
    confirmationRow->addWidget(check);
    auto* enabled = new QLabel(QStringLiteral("Accessibility is enabled."), confirmation);
    QFont enabledFont = font();
    enabledFont.setPixelSize(14);
    enabledFont.setWeight(QFont::Medium);
    enabled->setFont(enabledFont);
    QPalette greenText = enabled->palette();
    greenText.setColor(QPalette::WindowText, green);
    enabled->setPalette(greenText);
    confirmationRow->addWidget(enabled, 1);

    m_state->addWidget(buttons);
    m_state->addWidget(confirmation);
    m_state->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    column->addWidget(m_state);
    column->addStretch();
    refresh();
}

void WelcomeAccessibilityStep::refresh()
{
    const bool granted = m_hasPermission && m_hasPermission();
    m_state->setCurrentIndex(granted ? 1 : 0);
    m_state->setFixedHeight(m_state->currentWidget()->sizeHint().height());
}

bool WelcomeAccessibilityStep::showsConfirmation() const
{
    return m_state->currentIndex() == 1;
}
