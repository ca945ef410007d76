// Reading what a client sent to the loopback service: its JSON body and the keys it holds.
#pragma once

#include "fake_service.h"

#include <QStringList>

#include <boost/json/parse.hpp>

#include <string_view>

namespace lumora::test {

inline boost::json::object bodyOf(const FakeRequest &request)
{
    return boost::json::parse(std::string_view(request.body.constData(), std::size_t(request.body.size()))).as_object();
}

// In the order they were sent.
inline QStringList keysOf(const boost::json::object &object)
{
    QStringList keys;
    for (const auto &entry : object)
        keys << QString::fromUtf8(entry.key().data(), qsizetype(entry.key().size()));
    return keys;
}

} // namespace lumora::test
