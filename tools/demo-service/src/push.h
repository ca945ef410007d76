// Push messages for the topic every installation listens to: kept in the database, streamed to listeners as
// server-sent events, and published only by whoever holds the secret in the data folder.
#pragma once

#include "listener_slots.h"

#include <boost/json.hpp>
#include <httplib.h>

#include <QString>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace demo {

class PushHub
{
public:
    // The secret file's name inside the data folder; readable by its owner only.
    static constexpr const char *kSecretFile = "push-secret";
    // Open streams, each of which holds one of the server's workers: per client address (one machine's programs)
    // and in all, well under the server's 256 workers so that the API keeps answering. Extra listeners are answered
    // 429 and 503.
    static constexpr int kListenersPerAddress = 16;
    static constexpr int kListeners = 64;

    // Reads or creates the secret and the stream's name; throws when the secret cannot be written.
    explicit PushHub(const QString &dataDir);
    void registerRoutes(httplib::Server &server, const std::string &prefix);
    // Ends every open stream; call before stopping the server.
    void stop();

    // Checks a message as the publish route takes it: the stored form, or the reason it is refused.
    static std::optional<boost::json::object> checkedMessage(const boost::json::value &body, QString *problem);

private:
    // Keeps the message and wakes the streams; its event id.
    std::string publish(const boost::json::object &message);

    std::string m_secret;
    std::string m_stream;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::int64_t m_last = 0;
    bool m_stopping = false;
    ListenerSlots m_listeners{kListenersPerAddress, kListeners};
};

} // namespace demo
