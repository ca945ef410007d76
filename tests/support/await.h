// Runs a task to completion on a nested event loop and hands back its result or rethrows its error.
// (QCoro::waitFor never returns when the task throws.)
//
// A task that is still running at the deadline fails the test with where it was awaited, instead of hanging until
// CI's limit: the exception reaches QtTest, which reports it as the test function's failure.
#pragma once

#include <QEventLoop>
#include <QtGlobal>
#include <QString>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>
#include <source_location>
#include <stdexcept>
#include <type_traits>

namespace lumora::test {

inline constexpr int kAwaitDeadlineMs = 10000;

// Runs that are slow as a whole (under valgrind) stretch every deadline by LUMORA_TEST_TIME_SCALE.
inline int scaledMs(int ms)
{
    const int scale = qEnvironmentVariableIntValue("LUMORA_TEST_TIME_SCALE");
    return scale > 1 ? ms * scale : ms;
}

class AwaitTimeout : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

template<typename T>
T await(QCoro::Task<T> task, int deadlineMs = kAwaitDeadlineMs,
        std::source_location where = std::source_location::current())
{
    using Result = std::conditional_t<std::is_void_v<T>, bool, std::optional<T>>;
    // On the heap and shared with the runner: a task abandoned at the deadline may still finish later.
    struct State
    {
        QEventLoop *loop = nullptr;
        bool done = false;
        std::exception_ptr error;
        Result result{};
    };
    auto state = std::make_shared<State>();
    auto runner = [](QCoro::Task<T> task, std::shared_ptr<State> state) -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>)
                co_await std::move(task);
            else
                state->result = co_await std::move(task);
        } catch (...) {
            state->error = std::current_exception();
        }
        state->done = true;
        if (state->loop)
            state->loop->quit();
    };
    auto running = std::make_unique<QCoro::Task<>>(runner(std::move(task), state));
    if (!state->done) {
        QEventLoop loop;
        state->loop = &loop;
        deadlineMs = scaledMs(deadlineMs);
        QTimer::singleShot(deadlineMs, &loop, &QEventLoop::quit);
        loop.exec();
        state->loop = nullptr;
    }
    if (!state->done) {
        // Kept alive: destroying a suspended task whose work is still pending would resume freed memory later.
        (void)running.release();
        throw AwaitTimeout(QStringLiteral("await() gave up after %1 ms on the task awaited at %2:%3")
                               .arg(deadlineMs)
                               .arg(QString::fromUtf8(where.file_name()))
                               .arg(where.line())
                               .toStdString());
    }
    if (state->error)
        std::rethrow_exception(state->error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*state->result);
}

} // namespace lumora::test
