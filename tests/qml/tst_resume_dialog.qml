import QtQuick
import QtTest
import Lumora
import "qrc:/Lumora/screens/detail"

// The resume question answers exactly once: resume, start over, or (dismissed) neither.
Item {
    id: root
    width: 800
    height: 600

    QtObject {
        id: player
        property var answers: []
        signal resumeRequested(string time)
        function answerResume(answer) { answers = answers.concat([answer]) }
    }
    ResumeDialog {
        id: dialog
        player: player
    }

    TestCase {
        name: "ResumeDialog"
        when: windowShown

        function findChild(item, name) {
            if (item.objectName === name)
                return item
            for (let i = 0; i < item.children.length; ++i) {
                const found = findChild(item.children[i], name)
                if (found)
                    return found
            }
            return null
        }

        function ask() {
            player.answers = []
            player.resumeRequested("01:05")
            tryVerify(() => dialog.opened)
            verify(dialog.message.indexOf("01:05") >= 0)
        }

        function test_answers_data() {
            return [
                { tag: "resume", button: "confirmButton", answer: 1 },
                { tag: "start over", button: "cancelButton", answer: 0 }
            ]
        }
        function test_answers(data) {
            ask()
            mouseClick(findChild(dialog.contentItem, data.button))
            tryVerify(() => !dialog.visible)
            wait(50)
            compare(player.answers, [data.answer])
        }

        function test_dismissedIsNeither() {
            ask()
            keyClick(Qt.Key_Escape)
            tryVerify(() => !dialog.visible)
            wait(50)
            compare(player.answers, [-1])
        }
    }
}
