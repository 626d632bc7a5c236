#pragma once

#include "platform/UrlOpener.h"
#include "utilities/WebAddress.h"

#include <QList>

// Records what would have been opened; applies the same scheme rule.
class FakeUrlOpener : public UrlOpener
{
public:
    bool open(const QUrl& url) override
    {
        if (!isWebAddress(url)) {
            refused.append(url);
            return false;
        }
        opened.append(url);
        return true;
    }

    QList<QUrl> opened;
    QList<QUrl> refused;
};
