import QtQuick
import QtQuick.Templates as T
import Lumora

// Movies and series, side by side; the chosen one underlined in the accent colour.
Row {
    id: tabs
    property int current: 0
    height: 44
    spacing: 8

    Repeater {
        model: [qsTr("common.movies"), qsTr("common.series")]
        delegate: T.AbstractButton {
            id: tab
            Accessible.onPressAction: if (tab.enabled && tab.visible) tab.clicked()
            required property string modelData
            required property int index
            objectName: index === 0 ? "moviesTab" : "seriesTab"
            text: modelData
            height: tabs.height
            implicitWidth: label.implicitWidth + 32
            focusPolicy: Qt.StrongFocus
            hoverEnabled: true
            Accessible.role: Accessible.PageTab
            Accessible.checked: tabs.current === index
            Keys.onReturnPressed: clicked()
            Keys.onEnterPressed: clicked()
            onClicked: tabs.current = index
            contentItem: AppText {
                id: label
                text: tab.text
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                color: tabs.current === tab.index ? AppTheme.palette.text : AppTheme.palette.textMuted
                font.pixelSize: 15
                font.weight: tabs.current === tab.index ? Font.Bold : Font.Normal
            }
            background: Item {
                Rectangle {
                    anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
                    height: 2
                    color: AppTheme.primary
                    visible: tabs.current === tab.index || tab.visualFocus
                    opacity: tabs.current === tab.index ? 1 : 0.5
                }
            }
            HoverHandler { cursorShape: Qt.PointingHandCursor }
        }
    }
}
