#include "views/widgets/AppIcon.h"

QIcon AppIcon::icon()
{
    return QIcon(QStringLiteral(":/images/desktop/quillomarch.svg"));
}
