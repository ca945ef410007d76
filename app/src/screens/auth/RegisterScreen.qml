import QtQuick
import QtQuick.Layouts
import Lumora

// A new account: name, e-mail and a password typed twice; the code page follows.
AuthScaffold {
    id: page
    objectName: "registerScreen"
    title: qsTr("auth.sign_up")
    subtitle: qsTr("auth.create_subtitle")
    firstField: name

    function submit() {
        const valid = [name.validate(), email.validate(), password.validate(), confirmation.validate()]
        if (valid.includes(false) || form.busy)
            return
        form.registerAccount(name.text, email.text, password.text, confirmation.text)
    }

    AuthFormState {
        id: form
        onFinished: (outcome) => {
            if (outcome.needsCode || outcome.ok)
                Navigator.replace(Routes.verify, { email: outcome.email !== undefined ? outcome.email : email.text.trim() })
            else
                Messages.showAuthError(outcome.message)
        }
    }

    AuthField {
        id: name
        objectName: "nameField"
        label: qsTr("auth.name")
        iconName: "person"
        rule: (text) => form.requiredError(text)
        onAccepted: page.submit()
    }
    AuthField {
        id: email
        objectName: "emailField"
        label: qsTr("auth.email")
        iconName: "mail"
        leftToRight: true
        input.inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
        rule: (text) => form.emailError(text)
        onAccepted: page.submit()
    }
    AuthField {
        id: password
        objectName: "passwordField"
        label: qsTr("auth.password")
        iconName: "lock"
        obscure: true
        leftToRight: true
        rule: (text) => form.passwordError(text)
        onAccepted: page.submit()
    }
    AuthField {
        id: confirmation
        objectName: "confirmationField"
        label: qsTr("auth.confirm_password")
        iconName: "lock"
        obscure: true
        leftToRight: true
        rule: (text) => form.matchError(text, password.text)
        onAccepted: page.submit()
    }
    AuthButton {
        objectName: "submitButton"
        Layout.fillWidth: true
        Layout.topMargin: 10
        text: qsTr("auth.sign_up")
        busy: form.busy
        onClicked: page.submit()
    }
    SwitchLink {
        objectName: "loginLink"
        question: qsTr("auth.have_account")
        answer: qsTr("auth.sign_in")
        onClicked: Navigator.replace(Routes.login)
    }
}
