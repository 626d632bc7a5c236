#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// The one rule for what counts as a web address: a valid address, scheme http
// or https in any case, and a host. Everything the app fetches, hands to the
// desktop's browser or lets a Watch tab page load passes it first: the
// network client would also read file:, qrc: and data: addresses, the
// desktop would start a local program for another scheme, and a web view
// would run javascript:. The host is part of the rule because an http
// address without one reaches no server, and the network client reports it
// as "host not found", which the app reads as being offline.
bool isWebAddress(const QUrl& url);

// Text from a reply or stored data, read strictly (a space or a stray "%" is
// no address): the address when it is a web address.
std::optional<QUrl> parseWebAddress(const QString& text);
