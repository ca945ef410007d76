// What the sign-in and profile forms accept, as tables of typed text.
#include "screens/account/account_state.h"
#include "screens/auth/auth_form_state.h"
#include "screens/auth/auth_rules.h"

#include <QTest>

using namespace lu;

class FormRulesTest : public QObject
{
    Q_OBJECT

private slots:
    void email_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << "sara@example.com" << true;
        QTest::newRow("surrounding spaces") << "  sara@example.com \t" << true;
        QTest::newRow("shortest") << "a@b.c" << true;
        QTest::newRow("subdomain") << "x@mail.example.co.uk" << true;
        QTest::newRow("no dot after @") << "sara@example" << false;
        QTest::newRow("two @") << "sa@ra@example.com" << false;
        QTest::newRow("space inside") << "sa ra@example.com" << false;
        QTest::newRow("nothing before @") << "@example.com" << false;
        QTest::newRow("dot last") << "sara@example." << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("spaces only") << "   " << false;
        QTest::newRow("no @") << "sara.example.com" << false;
    }
    void email()
    {
        QFETCH(QString, value);
        QFETCH(bool, valid);
        QCOMPARE(emailValidator(value).has_value(), !valid);
        QCOMPARE(AuthFormState::emailError(value), valid ? QString() : QStringLiteral("—"));
    }

    void emailNoneFails() { QCOMPARE(emailValidator(std::nullopt), std::optional<QString>(QStringLiteral("—"))); }

    void phone_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("valid");
        QTest::newRow("empty") << "" << true;
        QTest::newRow("spaces only") << "   " << true;
        QTest::newRow("plus and twelve digits grouped") << "+98 912-345 6789" << true;
        QTest::newRow("seven digits") << "1234567" << true;
        QTest::newRow("five digits") << "12345" << false;
        QTest::newRow("brackets") << "(0912) 3456789" << false;
        QTest::newRow("letters") << "0912abc4567" << false;
        QTest::newRow("plus inside") << "0912+3456789" << false;
        QTest::newRow("twenty one characters") << "123456789012345678901" << false;
    }
    void phone()
    {
        QFETCH(QString, value);
        QFETCH(bool, valid);
        QCOMPARE(phoneAcceptable(value), valid);
    }

    // Each rule by what was typed: a failure is the single dash, never a sentence.
    void fieldRules()
    {
        const QString dash = QStringLiteral("—");
        QCOMPARE(AuthFormState::passwordError(QStringLiteral("12345")), dash);
        QCOMPARE(AuthFormState::passwordError(QStringLiteral("123456")), QString());
        QCOMPARE(AuthFormState::requiredError(QStringLiteral("  ")), dash);
        QCOMPARE(AuthFormState::requiredError(QStringLiteral(" a ")), QString());
        QCOMPARE(AuthFormState::matchError(QStringLiteral("abcdef"), QStringLiteral("abcdeF")), dash);
        QCOMPARE(AuthFormState::matchError(QStringLiteral("abcdef"), QStringLiteral("abcdef")), QString());
        QCOMPARE(AuthFormState::codeError(QStringLiteral("12345")), dash);
        QCOMPARE(AuthFormState::codeError(QStringLiteral(" 123456 ")), QString());
        // Profile: the password block matters only once a new password is typed.
        QCOMPARE(AuthFormState::optionalPasswordError(QString()), QString());
        QCOMPARE(AuthFormState::optionalPasswordError(QStringLiteral("12345")), dash);
        QCOMPARE(AuthFormState::currentPasswordError(QString(), QString()), QString());
        QCOMPARE(AuthFormState::currentPasswordError(QString(), QStringLiteral("newpass1")), dash);
        QCOMPARE(AuthFormState::confirmationError(QStringLiteral("x"), QString()), QString());
        QCOMPARE(AuthFormState::confirmationError(QStringLiteral("newpass2"), QStringLiteral("newpass1")), dash);
    }

    void codeDigits_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("ascii") << "123456" << "123456";
        QTest::newRow("persian") << QString::fromUtf8("۱۲۳۴۵۶") << "123456";
        QTest::newRow("arabic-indic") << QString::fromUtf8("٠١٢٣٤٥") << "012345";
        QTest::newRow("pasted with spaces") << " 12 34 56 " << "123456";
        QTest::newRow("more than six") << "12345678" << "123456";
        QTest::newRow("letters dropped") << "1a2b3c" << "123";
        // Other numerals are not what the e-mail showed.
        QTest::newRow("fullwidth") << QString::fromUtf8("１２３") << "";
    }
    void codeDigits()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QCOMPARE(AuthFormState::codeDigits(typed), kept);
    }

    void avatarLetter_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("letter");
        QTest::newRow("latin") << "sara" << "S";
        QTest::newRow("persian") << QString::fromUtf8("سارا") << QString::fromUtf8("س");
        QTest::newRow("empty") << "" << "?";
        QTest::newRow("spaces") << "   " << "?";
        QTest::newRow("leading space") << " ali" << "A";
        QTest::newRow("combining accent stays whole") << QString::fromUtf8("e\u0301mile") << QString::fromUtf8("E\u0301");
        QTest::newRow("surrogate pair") << QString::fromUtf8("𝒜lex") << QString::fromUtf8("𝒜");
    }
    void avatarLetter()
    {
        QFETCH(QString, name);
        QFETCH(QString, letter);
        QCOMPARE(AccountState::avatarLetter(name), letter);
    }
};

QTEST_GUILESS_MAIN(FormRulesTest)
#include "form_rules_test.moc"
