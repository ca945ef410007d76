import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumora

// The shared layout of the sign-in pages and the profile editor: a top bar with the way back, then a scrolling
// column with the wordmark, the title, the subtitle and the page's body. On a wide window the column keeps a
// readable width instead of stretching across it.
FocusScope {
    id: root
    property string title
    property string subtitle
    property string barTitle
    property bool wordmark: true
    // The field that gets the keyboard when the page opens.
    property Item firstField
    default property alias body: bodyColumn.data

    function focusFirst() {
        if (root.firstField)
            root.firstField.forceActiveFocus()
    }

    Component.onCompleted: focusFirst()
    StackView.onActivated: focusFirst()

    Rectangle {
        anchors.fill: parent
        color: AppTheme.palette.background
    }

    PageBar {
        id: bar
        anchors { top: parent.top; left: parent.left; right: parent.right }
        title: root.barTitle
    }

    Flickable {
        id: flick
        anchors { top: bar.bottom; left: parent.left; right: parent.right; bottom: parent.bottom }
        contentWidth: width
        contentHeight: content.implicitHeight + 8 + 32
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { }

        ColumnLayout {
            id: content
            y: 8
            x: Math.max(24, (flick.width - width) / 2)
            width: Math.min(flick.width - 48, 460)
            spacing: 0

            Row {
                visible: root.wordmark
                spacing: 0
                // The product name is the same in every language and reads left to right.
                LayoutMirroring.enabled: false
                Layout.alignment: Qt.AlignLeft
                AppText {
                    text: "Lu"
                    color: AppTheme.primary
                    font.pixelSize: 28
                    font.weight: Font.Black
                }
                AppText {
                    text: "mora"
                    color: AppTheme.current.onSurface
                    font.pixelSize: 28
                    font.weight: Font.Black
                }
            }
            Item { visible: root.wordmark; Layout.preferredHeight: 28 }
            AppText {
                visible: root.title !== ""
                Layout.fillWidth: true
                text: root.title
                wrapMode: Text.Wrap
                font.pixelSize: 24
                font.weight: Font.Bold
            }
            Item { visible: root.title !== ""; Layout.preferredHeight: 6 }
            AppText {
                visible: root.subtitle !== ""
                Layout.fillWidth: true
                text: root.subtitle
                wrapMode: Text.Wrap
                color: AppTheme.palette.textMuted
                font.pixelSize: 14
                lineHeight: 1.3
            }
            Item { visible: root.subtitle !== ""; Layout.preferredHeight: 28 }

            ColumnLayout {
                id: bodyColumn
                Layout.fillWidth: true
                spacing: 14
            }
        }
    }
}
