// The compiler fault behind the coroutine rule in the README: with GCC 12, a co_await inside the condition of an
// `if` or `while` whose full expression holds a temporary with a destructor corrupts that temporary (the process
// dies or frees it twice). The rule's form, awaiting into a named local and testing that, is sound.
#include <QProcess>
#include <QTest>

#include <coroutine>
#include <cstdio>
#include <cstring>

namespace {

int g_made = 0;
int g_destroyed = 0;

// Owns heap memory, so a second destruction is a double free.
struct Owning {
    int *p = new int(1);
    Owning() { ++g_made; }
    Owning(const Owning &o) : p(new int(*o.p)) { ++g_made; }
    Owning &operator=(const Owning &) = delete;
    ~Owning()
    {
        ++g_destroyed;
        delete p;
        p = nullptr;
    }
};

struct Fire {
    struct promise_type {
        Fire get_return_object() { return {}; }
        std::suspend_never initial_suspend() noexcept { return {}; }
        std::suspend_never final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() {}
    };
};

std::coroutine_handle<> g_waiting;

struct Later {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) { g_waiting = h; }
    bool await_resume() const noexcept { return true; }
};
Later check(const Owning &) { return {}; }

int g_taken = 0;

// Forbidden: the temporary Owning lives in the condition across the suspension.
Fire inCondition()
{
    if (co_await check(Owning()))
        ++g_taken;
}

// The rule: await into a named local, then test it.
Fire namedLocal()
{
    const Owning argument;
    const bool ok = co_await check(argument);
    if (ok)
        ++g_taken;
}

template<typename F>
void runOnce(F coroutine)
{
    g_made = g_destroyed = g_taken = 0;
    coroutine();
    g_waiting.resume();
}

} // namespace

class CoroutineRuleTest : public QObject
{
    Q_OBJECT

private slots:
    void namedLocalFormIsSound()
    {
        runOnce(namedLocal);
        QCOMPARE(g_taken, 1);
        QCOMPARE(g_destroyed, g_made);
    }

    void awaitInAConditionBreaksWithThisCompiler()
    {
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ < 13
        // In a child process: the faulty form may take the process down.
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--await-in-condition")});
        QVERIFY(child.waitForFinished(10000));
        const bool crashed = child.exitStatus() == QProcess::CrashExit;
        const QByteArray out = child.readAllStandardOutput().trimmed();
        // Either the process died, or the temporary was not destroyed exactly once.
        QVERIFY2(crashed || out != "made=1 destroyed=1",
                 "GCC no longer miscompiles a co_await in a condition: the rule may be relaxed");
#else
        QSKIP("the fault is GCC 12's; this compiler is not affected");
#endif
    }
};

int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--await-in-condition") == 0) {
        runOnce(inCondition);
        std::printf("made=%d destroyed=%d\n", g_made, g_destroyed);
        return 0;
    }
    QCoreApplication app(argc, argv);
    CoroutineRuleTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "coroutine_rule_test.moc"
