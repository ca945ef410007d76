import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Lumora

// "No account? Sign up": a question and its answer in bold red, centred under the form.
T.AbstractButton {
    id: root
    Accessible.onPressAction: if (root.enabled && root.visible) root.clicked()
    property string question
    property string answer

    Layout.alignment: Qt.AlignHCenter
    Layout.topMargin: 4
    implicitWidth: label.implicitWidth + 16
    implicitHeight: label.implicitHeight + 16
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    text: question + " " + answer
    Accessible.name: text
    Keys.onReturnPressed: root.clicked()
    Keys.onEnterPressed: root.clicked()

    contentItem: Row {
        id: label
        spacing: 0
        AppText {
            text: root.question + " "
            color: AppTheme.palette.textMuted
            font.pixelSize: 14
        }
        AppText {
            text: root.answer
            color: AppTheme.primary
            font.pixelSize: 14
            font.weight: Font.Bold
            font.underline: root.hovered || root.visualFocus
        }
    }
    background: Item { }
    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
}
