#!/usr/bin/env python3
"""Writes data/Language/ChineseSimplified.ini from the texts of res/Korvalo.rc
and the translations below: every string, dialog and menu of the program, in
code page 936 with CR LF line ends.

    res/make_language.py          writes the file
    res/make_language.py --check  lists texts without a translation, writes nothing

A text missing from TRANSLATIONS stops the script, so that a new resource
text is not shipped in English by accident.
"""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
RC = os.path.join(ROOT, "res", "Korvalo.rc")
HEADER = os.path.join(ROOT, "res", "resource.h")
OUT = os.path.join(ROOT, "data", "Language", "ChineseSimplified.ini")

# The framework's ids the resource script names through windows.h.
SYSTEM_IDS = {"IDOK": 1, "IDCANCEL": 2}

# Dialog resource -> its section; the dialogs translate themselves from these.
DIALOG_SECTIONS = {
    "IDD_INPUT": "DialogInput",
    "IDD_PASSWORD": "DialogPassword",
    "IDD_REFRESH": "DialogRefresh",
    "IDD_POPUP_CONFIRM": "DialogPopupConfirm",
    "IDD_ADD_TO_POPUP": "DialogAddToPopup",
    "IDD_CUSTOMIZE": "DialogCustomize",
    "IDD_PAGE_MANAGER": "DialogPageManager",
    "IDD_SEARCH": "DialogSearch",
    "IDD_SELECT_LANG": "DialogSelectLang",
    "IDD_ABOUTBOX": "DialogAbout",
    "IDD_FORM_DATA": "DialogFormData",
    # quick keys and aliases
    "IDD_KEY": "DialogKey",
    "IDD_ALIAS": "DialogAlias",
    "IDD_INPUT_ALIAS": "DialogInputAlias",

    # new-page and Up commands
    "IDD_OPEN_FILE": "DialogOpenFile",

    # page commands, auto scroll and auto refresh

    # dragged links and text

}

# Menu resource -> its section, and whether the program translates the whole
# menu (keys from its top) or its first sub-menu.
MENU_SECTIONS = {
    "IDR_MAINFRAME": ("MenuMain", False),
    "IDR_MENU_TAB": ("MenuTab", True),
    "IDR_MENU_TRAY": ("MenuTray", True),
    "IDR_MENU_DRAG_IMAGE": ("MenuDragImage", False),
    "IDR_MENU_DRAG_LINK": ("MenuDragLink", False),
    "IDR_MENU_DRAG_TEXT": ("MenuDragText", False),
    # the favorites side-bar page
    "IDR_MENU_FAV_URL": ("MenuFavUrl", True),
    "IDR_MENU_FAV_FOLDER": ("MenuFavFolder", True),
}

# Combo boxes whose items the program adds itself: a "\n" list replaces them.
COMBO_ITEMS = {
    ("DialogCustomize", "IDC_CUSTOMIZE_TEXT"): ["No text labels", "Show text labels", "Selective text on right"],
    ("DialogCustomize", "IDC_CUSTOMIZE_ICON"): ["Large icons", "Small Icons"],
}

# English (as the resource script writes it, escapes and all) -> Chinese.
TRANSLATIONS = {}
TRANSLATIONS.update({
    "&About Korvalo...": "关于 Korvalo(&A)...",
    "&Ad Filter": "广告过滤(&A)",
    "&Add >>": "添加(&A) >>",
    "&Add To Favorites...\\tCtrl+D": "添加到收藏夹(&A)...\\tCtrl+D",
    "&Add To Group": "添加到组(&A)",
    "&Address Bar": "地址栏(&A)",
    "&Auto Refresh": "自动刷新(&A)",
    "&Auto Save Text": "自动保存文本(&A)",
    "&Blank Page": "空白页(&B)",
    "&Cascade": "层叠(&C)",
    "&Clean": "清空(&C)",
    "&Close": "关闭(&C)",
    "&Close\\tCtrl+W": "关闭(&C)\\tCtrl+W",
    "&Copy": "复制(&C)",
    "&Copy Selected": "复制选定(&C)",
    "&Copy Text": "复制文本(&C)",
    "&Copy URL": "复制地址(&C)",
    "&Current Pages...": "当前页面(&C)...",
    "&Customize...": "自定义(&C)...",
    "&Delete": "删除(&D)",
    "&Disable Background": "禁用背景(&D)",
    "&Edit": "编辑(&E)",
    "&Edit Text...": "编辑文本(&E)...",
    "&Edit URL...": "编辑地址(&E)...",
    "&Enable": "启用(&E)",
    "&Export Favorites...": "导出收藏夹(&E)...",
    "&Favorites Bar": "收藏栏(&F)",
    "&File": "文件(&F)",
    "&Full Screen\\tF11": "全屏(&F)\\tF11",
    "&Groups": "组(&G)",
    "&Help": "帮助(&H)",
    "&Highlight": "高亮显示(&H)",
    "&Home Page": "主页(&H)",
    "&Import Favorites...": "导入收藏夹(&I)...",
    "&Import/Export Favorites": "导入/导出收藏夹(&I)",
    "&Insert": "插入(&I)",
    "&Links Bar": "链接栏(&L)",
    "&Lock Tab": "锁定标签(&L)",
    "&Lock Tab\\tAlt+X": "锁定标签(&L)\\tAlt+X",
    "&Mark Tab": "标记标签(&M)",
    "&Mark Tab\\tAlt+M": "标记标签(&M)\\tAlt+M",
    "&Menu Bar\\tCtrl+F11": "菜单栏(&M)\\tCtrl+F11",
    "&Minimize": "最小化(&M)",
    "&New Window": "新窗口(&N)",
    "&Next Window\\tAlt+Down": "下一个窗口(&N)\\tAlt+Down",
    "&Open URL": "打开地址(&O)",
    "&Organize Favorites...": "整理收藏夹(&O)...",
    "&Page Manager...\\tCtrl+M": "页面管理器(&P)...\\tCtrl+M",
    "&Popup Filter": "弹出窗口过滤(&P)",
    "&Previous Window\\tAlt+Up": "上一个窗口(&P)\\tAlt+Up",
    "&Print...\\tCtrl+P": "打印(&P)...\\tCtrl+P",
    "&Refresh": "刷新(&R)",
    "&Restore": "还原(&R)",
    "&Save Windows As Group...": "将窗口保存为组(&S)...",
    "&Search": "搜索(&S)",
    "&Set Refresh Frequency...": "设置刷新频率(&S)...",
    "&Show URL": "显示地址(&S)",
    "&Status Bar": "状态栏(&S)",
    "&Stop": "停止(&S)",
    "&Stop\\tEsc": "停止(&S)\\tEsc",
    "&System Bar": "系统栏(&S)",
    "&Toolbars": "工具栏(&T)",
    "&Tools": "工具(&T)",
    "&Undo Recently Close\\tAlt+Z": "恢复最近关闭(&U)\\tAlt+Z",
    "&Up URL": "上级地址(&U)",
    "&Update": "更新(&U)",
    "&Use Default Skin": "使用默认皮肤(&U)",
    "&View": "查看(&V)",
    "&Window": "窗口(&W)",
    "&Work Offline": "脱机工作(&W)",
    "...": "...",
    "<< &Remove": "<< 移除(&R)",
    "A&uto Hide\\tF12": "自动隐藏(&U)\\tF12",
    "Add URL Here...": "在此添加地址...",
    "Add URL to this Group...": "添加地址到此组...",
    "Add to &Filter...": "添加到过滤列表(&F)...",
    "Add to &Group": "添加到组(&G)",
    "Add to Ad Content Filter...": "添加到广告内容过滤...",
    "Add to Collector": "添加到收集器",
    "Add to Favorite...": "添加到收藏夹...",
    "Add to Filter List ( Can Modify With * )": "添加到过滤列表 ( 可用 * 修改 )",
    "Add to Popup Filter...": "添加到弹出窗口过滤...",
    "Address": "地址",
    "All &Search": "全部搜索(&S)",
    "Assign &Fixed Title...": "指定固定标题(&F)...",
    "Auto Popup Ad Window:": "自动弹出的广告窗口:",
    "Available Toolbar Buttons:": "可用工具栏按钮:",
    "Can't do this, this page have been protected !": "无法执行，此页面已受保护！",
    "Can't minimizing or restoring window because some windows are in protected.": "有窗口受保护，无法最小化或还原窗口。",
    "Cancel": "取消",
    "Change the encoding\\nEncode": "更改编码\\n编码",
    "Change the options\\nOptions": "更改选项\\n选项",
    "Change the text size\\nText Size": "更改文字大小\\n文字大小",
    "Choose a proxy server\\nProxy Server": "选择代理服务器\\n代理服务器",
    "Choose the language of the menus and dialogs\\nSelect Language": "选择菜单和对话框的语言\\n选择语言",
    "Choose what pages download\\nLoad Images": "选择页面下载的内容\\n下载图片",
    "Clean the browsing traces\\nClean": "清除浏览痕迹\\n清除",
    "Close &All\\tCtrl+Shift+W": "全部关闭(&A)\\tCtrl+Shift+W",
    "Close &Unmarked Tabs": "关闭未标记的标签(&U)",
    "Close Alike &Title Tabs...": "关闭标题相似的标签(&T)...",
    "Close Alike U&RL Tabs...": "关闭地址相似的标签(&R)...",
    "Close All &Keep Current": "关闭其他标签(&K)",
    "Close All &Keep Current\\tCtrl+K": "关闭其他标签(&K)\\tCtrl+K",
    "Close All L&eft Tabs": "关闭左侧所有标签(&E)",
    "Close All R&ight Tabs": "关闭右侧所有标签(&I)",
    "Close The Page": "关闭该页面",
    "Confirm": "确认",
    "Confirm Filter Auto Popup Ad Window": "确认过滤自动弹出的广告窗口",
    "Content Filter => ": "内容过滤 => ",
    "Copy URL": "复制地址",
    "Copy the selection\\nCopy": "复制所选内容\\n复制",
    "Current Closed": "本次关闭",
    "Current Toolbar Buttons:": "当前工具栏按钮:",
    "Current Visiting": "本次浏览",
    "Customize Toolbar": "自定义工具栏",
    "D": "下",
    "Default [English]": "默认 [英语]",
    "Delete Current": "删除当前",
    "Delete Keyword...": "删除关键字...",
    "Delete Selected": "删除选定",
    "Do you really want to browse ?": "确实要浏览吗？",
    "Do you really want to close all windows?": "确实要关闭所有窗口吗？",
    "Do you really want to close the locked window?": "确实要关闭锁定的窗口吗？",
    "Do you really want to exit?": "确实要退出吗？",
    "Don't show the dialog again": "不再显示此对话框",
    "E&xit": "退出(&X)",
    "Edit &Title": "编辑标题(&T)",
    "Edit &URL": "编辑地址(&U)",
    "Edit &URL ...": "编辑地址(&U)...",
    "Edit I&mage URL ...": "编辑图片地址(&M)...",
    "Edit the page\\nEdit": "编辑页面\\n编辑",
    "Empty": "空",
    "Enable Filter &Dialog Ad Window": "启用过滤对话框广告窗口(&D)",
    "Enable Filter &Popup Ad Window": "启用过滤弹出广告窗口(&P)",
    "Enable Filter Ad &Content": "启用过滤广告内容(&C)",
    "Enable Filter Fl&ying Ad": "启用过滤浮动广告(&Y)",
    "F&avorites": "收藏(&A)",
    "Favorites": "收藏夹",
    "File Name": "文件名",
    "Fill the form\\nFill Form": "填写表单\\n填表",
    "Filter.ini could not be written; it keeps the lists saved before.": "无法写入 Filter.ini；其中保留之前保存的列表。",
    "Find Keyword Current/Total: ": "查找关键字 当前/总数: ",
    "Find Keyword in Page": "在页面中查找关键字",
    "Find Next Selected Text": "查找下一个选定文本",
    "Find Previous Selected Text": "查找上一个选定文本",
    "Find in Page": "在页面中查找",
    "Find in the page\\nFind": "在页面中查找\\n查找",
    "Forbid Auto &Navigate": "禁止自动导航(&N)",
    "Forbid Auto Na&vigate": "禁止自动导航(&V)",
    "Enable Close": "启用关闭",
    "Enable Close All": "启用全部关闭",
    "Enable Minimize": "启用最小化",
    "Enable Next": "启用下一个",
    "Enable Previous": "启用上一个",
    "Enable Restore": "启用还原",
    "S&ystem Bar": "系统栏(&Y)",
    "Gesture": "手势",
    "Go back a page\\nBack": "后退一页\\n后退",
    "Go forward a page\\nForward": "前进一页\\n前进",
    "Go up one level\\nUp": "转到上一级\\n向上",
    "Group path not exist !": "组路径不存在！",
    "Hide the bars automatically\\nAuto Hide": "自动隐藏工具栏\\n自动隐藏",
    "High&light Keyword\\tCtrl+L": "高亮显示关键字(&L)\\tCtrl+L",
    "Highlight Keyword Count: ": "高亮显示关键字数目: ",
    "Hightl&ight Selected Text\\tCtrl+I": "高亮显示选定文本(&I)\\tCtrl+I",
    "IE Proxy Server": "IE 代理服务器",
    "Icon": "图标",
    "Icon Files (*.ico)|*.ico|All Files (*.*)|*.*||": "图标文件 (*.ico)|*.ico|所有文件 (*.*)|*.*||",
    "Icon:": "图标:",
    "Image": "图片",
    "Input": "输入",
    "Input Password": "输入密码",
    "Input Title:": "输入标题:",
    "Input URL:": "输入地址:",
    "Internet Explorer downloading, do you really want to exit?": "Internet Explorer 正在下载，确实要退出吗？",
    "Korvalo": "Korvalo",
    "Korvalo.ini could not be written; it keeps the settings saved before.": "无法写入 Korvalo.ini；其中保留之前保存的设置。",
    "KorvaloNSHandle Class": "KorvaloNSHandle Class",
    "L": "左",
    "L&ock the Toolbars": "锁定工具栏(&O)",
    "Language": "语言",
    "Large icons": "大图标",
    "Last Closed": "上次关闭",
    "Last Visiting": "上次浏览",
    "Link": "链接",
    "Links": "链接",
    "Mark Alike &URL Tabs...": "标记地址相似的标签(&U)...",
    "Match Case": "区分大小写",
    "Match Whole Word": "全字匹配",
    "More Tools": "更多工具",
    "Mouse &Drag Page": "鼠标拖动页面(&D)",
    "Mouse &Gesture": "鼠标手势(&G)",
    "Move &Down": "下移(&D)",
    "Move &Up": "上移(&U)",
    "Name": "名称",
    "Name have existed !": "名称已存在！",
    "Name:": "名称:",
    "No search engine, please set search engine first !": "没有搜索引擎，请先设置搜索引擎！",
    "No text labels": "无文字标签",
    "None": "无",
    "Not Save Keyword": "不保存关键字",
    "Not droped image or image not shown!": "拖放的不是图片或图片未显示！",
    "Note: 1. Engine path must use %s or %u to indicate the keyword.\\n2. Several paths joined by | each open a page.\\n3. The name -- makes a separator.":
        "注意: 1. 引擎路径必须用 %s 或 %u 表示关键字。\\n2. 用 | 连接的多个路径各打开一个页面。\\n3. 名称 -- 表示分隔线。",
    "OK": "确定",
    "Open": "打开",
    "Open &Ftp URL": "打开 Ftp 地址(&F)",
    "Open &Jump URL Direct": "直接打开跳转地址(&J)",
    "Open All Selected Group Member": "打开组中所有选定的成员",
    "Open All URL": "打开所有地址",
    "Open Current": "打开当前",
    "Open Ftp URL error !": "打开 Ftp 地址出错！",
    "Open In &Internet Explorer": "在 Internet Explorer 中打开(&I)",
    "Open Selected": "打开选定",
    "Open Selected &Links": "打开选定的链接(&L)",
    "Open a file\\nOpen": "打开文件\\n打开",
    "Open a group\\nGroup": "打开组\\n组",
    "Open a new page next to this one\\nNew to Next": "在此页旁打开新页\\n旁边新建",
    "Open in &Internet Explorer": "在 Internet Explorer 中打开(&I)",
    "Open in Background": "在后台打开",
    "Open in Foreground": "在前台打开",
    "Open in Other Side": "在另一侧打开",
    "Open the home page\\nHome": "打开主页\\n主页",
    "Page Manager": "页面管理器",
    "Password is incorrect.": "密码不正确。",
    "Paste\\nPaste": "粘贴\\n粘贴",
    "Path:": "路径:",
    "Please Enter the Password:": "请输入密码:",
    "Please input keyword first !": "请先输入关键字！",
    "Pr&otect Tab...": "保护标签(&O)...",
    "Print Pre&view": "打印预览(&V)",
    "Print the page\\nPrint": "打印页面\\n打印",
    "R": "右",
    "Refresh &All\\tShift+F5": "全部刷新(&A)\\tShift+F5",
    "Refresh Frequency (S) :": "刷新频率 (秒) :",
    "Reload every page\\nRefresh All": "重新载入所有页面\\n全部刷新",
    "Reload the page\\nRefresh": "重新载入页面\\n刷新",
    "Remember the Password": "记住密码",
    "Reopen a closed page\\nUndo Close": "重新打开关闭的页面\\n恢复关闭",
    "Run an external tool\\nExternal": "运行外部工具\\n外部工具",
    "S&earch Bar": "搜索栏(&E)",
    "S&how Image": "显示图片(&H)",
    "S&kin": "皮肤(&K)",
    "S&tandard Buttons": "标准按钮(&T)",
    "Save": "保存",
    "Save &Text... ": "保存文本(&T)... ",
    "Save the page\\nSave As": "保存页面\\n另存为",
    "Scroll the page automatically\\nAuto Scroll": "自动滚动页面\\n自动滚动",
    "Search": "搜索",
    "Search Engine": "搜索引擎",
    "Search Engine must use %s or %u to indicate the keyword.": "搜索引擎必须用 %s 或 %u 表示关键字。",
    "Search Selected Text": "搜索选定文本",
    "SearchEngine.ini could not be written; it keeps the engines saved before.": "无法写入 SearchEngine.ini；其中保留之前保存的搜索引擎。",
    "Select &All": "全选(&A)",
    "Select &Language...": "选择语言(&L)...",
    "Select &None": "全不选(&N)",
    "Select Language": "选择语言",
    "Select Path: ": "选择路径: ",
    "Selective text on right": "右侧选择性文字",
    "Send &to": "发送到(&T)",
    "Send the page by e-mail\\nEmail": "通过电子邮件发送页面\\n邮件",
    "Separator": "分隔符",
    "Set &Groups...": "设置组(&G)...",
    "Set Refresh Frequency": "设置刷新频率",
    "Set Search Engine": "设置搜索引擎",
    "Set Search Engine...": "设置搜索引擎...",
    "Set Undo Close...": "设置恢复关闭...",
    "Set the background colour\\nBack Color": "设置背景颜色\\n背景色",
    "Show text labels": "显示文字标签",
    "Show the favorites\\nFavorites": "显示收藏夹\\n收藏夹",
    "Show the folders\\nFolder": "显示文件夹\\n文件夹",
    "Show the history\\nHistory": "显示历史记录\\n历史",
    "Show the links of the page\\nLink List": "显示页面中的链接\\n链接列表",
    "Show the page on the whole screen\\nFull Screen": "全屏显示页面\\n全屏",
    "Show the resources\\nResource": "显示资源\\n资源",
    "Small Icons": "小图标",
    "Some pages are downloading, do you really want to exit ?": "有页面正在下载，确实要退出吗？",
    "Stop A&ll\\tShift+Esc": "全部停止(&L)\\tShift+Esc",
    "Stop loading every page\\nStop All": "停止载入所有页面\\n全部停止",
    "Stop loading the page\\nStop": "停止载入页面\\n停止",
    "Stop opening the queued pages\\nStop Open": "停止打开排队的页面\\n停止打开",
    "Ta&b Bar": "标签栏(&B)",
    "Text": "文本",
    "Text &Label": "文字标签(&L)",
    "Text Files (*.txt)|*.txt|All Files (*.*)|*.*||": "文本文件 (*.txt)|*.txt|所有文件 (*.*)|*.*||",
    "Text:": "文本:",
    "The mouse gestures could not be written to Korvalo.ini; it keeps those saved before.": "无法将鼠标手势写入 Korvalo.ini；其中保留之前保存的手势。",
    "The search keywords could not be written to Korvalo.ini; it keeps those saved before.": "无法将搜索关键字写入 Korvalo.ini；其中保留之前保存的关键字。",
    "The typed addresses could not be saved; the list saved before is kept.": "无法保存输入过的地址；保留之前保存的列表。",
    "This maybe is a \"Spoofing Vulnerability\" URL. ": "这可能是一个“欺骗漏洞”地址。",
    "This program of the group is not on a local drive:\\r\\n\\r\\n%s\\r\\n\\r\\nDo you want to run it?": "组中的此程序不在本地驱动器上:\\r\\n\\r\\n%s\\r\\n\\r\\n要运行它吗？",
    "Tile &Horizontally": "水平平铺(&H)",
    "Tile &Vertically\\tCtrl+T": "垂直平铺(&V)\\tCtrl+T",
    "Title": "标题",
    "Tools": "工具",
    "U": "上",
    "URL": "地址",
    "URL Add to Content Filter List ( Can Modify With * ):": "添加到内容过滤列表的地址 ( 可用 * 修改 ):",
    "URL Add to Popup Filter List ( Can Modify With * ):": "添加到弹出窗口过滤列表的地址 ( 可用 * 修改 ):",
    "URL:": "地址:",
    "Undo Close": "恢复关闭",
    "Disable Download Active&X": "禁止下载 Active&X",
    "Not find ": "没有找到 ",
    "Run script  error !": "运行脚本错误 !",
    "Script content error !": "脚本内容错误 !",
    "Sunday": "星期日",
    "Monday": "星期一",
    "Tuesday": "星期二",
    "Wednesday": "星期三",
    "Thursday": "星期四",
    "Friday": "星期五",
    "Saturday": "星期六",
    "&Disable Scroll Text": "禁止滚动文字(&D)",
    "Use Color Icons": "使用彩色图标",
    "Use a web or translate proxy\\nWeb/Translate Proxy": "使用网页或翻译代理\\n网页/翻译代理",
    "Work offline\\nOffline": "脱机工作\\n脱机",
    "\\nEnable Filter": "\\n启用过滤",
    "\\nNew": "\\n新建",
})

# Form filling and the form data dialog.
TRANSLATIONS.update({
    "&Delete Form": "删除表单(&D)",
    "&Edit Data": "编辑数据(&E)",
    "&Fill Current Form": "填写当前表单(&F)",
    "&Fill Current Form\\tAlt+Q": "填写当前表单(&F)\\tAlt+Q",
    "&Main Password...": "主密码(&M)...",
    "&Save Current Form": "保存当前表单(&S)",
    "&Save Current Form\\tAlt+1": "保存当前表单(&S)\\tAlt+1",
    "Auto &Fill Form": "自动填表(&F)",
    "Auto Submit Form": "自动提交表单",
    "Clean S&ystem": "清理系统(&Y)",
    "Clean Saved &Form Data": "清除保存的表单数据(&F)",
    "Data": "数据",
    "Delete &All Form": "删除全部表单(&A)",
    "Do you really want to delete all saved form data?": "确实要删除所有保存的表单数据吗?",
    "Encrypt All Form Data When Save Form": "保存表单时加密所有表单数据",
    "Fill &Password...": "填表密码(&P)...",
    "Form Data Filled Count:": "已填写表单项数:",
    "Form Data Saved Count: ": "已保存表单项数: ",
    "Form Item (meaning of item data value, please see help file):": "表单项(数据值的含义请参见帮助文件):",
    "Form URL:": "表单地址:",
    "FormData.ini could not be written; it keeps what it held before.": "无法写入 FormData.ini,其中保留原有内容。",
    "Input Form Item Data:": "输入表单项数据:",
    "Save Current Form as &General Form\\tAlt+2": "将当前表单保存为通用表单(&G)\\tAlt+2",
    "Set Form &Data...": "设置表单数据(&D)...",
    "Set Form Data": "设置表单数据",
})


# The frame commands and the About dialog.
TRANSLATIONS.update({
    "New &Instance": "新建实例(&I)",
    "Te&xt Size": "文字大小(&X)",
    "&Increase": "增大(&I)",
    "&Decrease": "减小(&D)",
    "Refresh &Completely": "完全刷新(&C)",
    "Scroll Pa&ge": "滚动页面(&G)",
    "Page &Up": "向上翻页(&U)",
    "Page &Down": "向下翻页(&D)",
    "&Top": "顶部(&T)",
    "&Bottom": "底部(&B)",
    "&Left": "向左(&L)",
    "&Right": "向右(&R)",
    "&Reset Favorites Order": "重置收藏夹顺序(&R)",
    "Open &Link": "打开链接(&L)",
    "&Open Link Under Cursor": "打开光标下的链接(&O)",
    "Open Link in &Foreground": "在前台打开链接(&F)",
    "Open Link in &Background": "在后台打开链接(&B)",
    "&Contents": "帮助内容(&C)",
    "&Forum": "论坛(&F)",
    "About Korvalo": "关于 Korvalo",
    "Fail to run this external utility.": "无法运行此外部程序。",
    "Do you want to ": "您确实要",
    # Page scripts and the download switch of the filters.
    "Disable Download Active&X": "禁止下载 ActiveX(&X)",
    "Not find ": "未找到 ",
    "Run script  error !": "运行脚本错误 !",
    "Script content error !": "脚本内容错误 !",
    "Make the page's text one size larger\\nIncrease Text Size": "把页面文字放大一级\\n增大文字",
    "Make the page's text one size smaller\\nDecrease Text Size": "把页面文字缩小一级\\n减小文字",
    "Reload the page and everything on it from the server\\nRefresh Completely": "从服务器重新载入页面及其全部内容\\n完全刷新",
    "Start another copy of the program\\nNew Instance": "启动程序的另一个实例\\n新建实例",
    "Show the help\\nHelp": "显示帮助\\n帮助",
    "Sort the favorites as the system does\\nReset Favorites Order": "按系统的顺序排列收藏夹\\n重置收藏夹顺序",
})


# Menus of the new-page, page, quick-key and alias commands.
TRANSLATIONS.update({
    "&100%": "&100%",
    "&50%": "&50%",
    "15&0%": "15&0%",
    "&Back": "后退(&B)",
    "&Forward": "前进(&F)",
    "&Up": "向上(&U)",
    "&Go To": "转到(&G)",
    "&Home Page\\tAlt+Home": "主页(&H)\\tAlt+Home",
    "&Blank Page\\tF1": "空白页(&B)\\tF1",
    "&New": "新建(&N)",
    "&Open...\\tCtrl+O": "打开(&O)...\\tCtrl+O",
    "From &Clipboard\\tCtrl+Shift+N": "从剪贴板(&C)\\tCtrl+Shift+N",
    "Selected &Text\\tCtrl+Shift+T": "选中的文字(&T)\\tCtrl+Shift+T",
    "Selected &Links\\tCtrl+Shift+L": "选中的链接(&L)\\tCtrl+Shift+L",
    "C&urrent Page\\tCtrl+Shift+P": "当前页面(&U)\\tCtrl+Shift+P",
    "Current U&p Level\\tCtrl+Shift+U": "当前页面的上一级(&P)\\tCtrl+Shift+U",
    "Current &Root\\tCtrl+Shift+R": "当前页面的根目录(&R)\\tCtrl+Shift+R",
    "Page Set&up...": "页面设置(&U)...",
    "&Save": "保存(&S)",
    "Save &As...": "另存为(&A)...",
    "Save &HTML": "保存 HTML(&H)",
    "P&roperties": "属性(&R)",
    "I&mport and Export...": "导入和导出(&M)...",
    "Cu&t": "剪切(&T)",
    "&Paste": "粘贴(&P)",
    "Select &All": "全选(&A)",
    "&Find in Page...": "在页面中查找(&F)...",
    "&Zoom": "缩放(&Z)",
    "&More": "放大(&M)",
    "&Less": "缩小(&L)",
    "&Largest": "最大(&L)",
    "La&rger": "较大(&R)",
    "&Medium": "中(&M)",
    "&Smaller": "较小(&S)",
    "Smalles&t": "最小(&T)",
    "Auto &Scroll": "自动滚屏(&S)",
    "Auto Scroll &Current Page": "自动滚动当前页面(&C)",
    "Auto Scroll &All Pages": "自动滚动所有页面(&A)",
    "Auto Scroll After &Download": "下载完成后自动滚屏(&D)",
    "&Slow": "慢(&S)",
    "&Fast": "快(&F)",
    "Mouse Controls S&peed": "鼠标控制速度(&P)",
    "One &Line": "一行(&L)",
    "&Quarter Page": "四分之一页(&Q)",
    "&Half Page": "半页(&H)",
    "&One Page": "一页(&O)",
    "Auto &Refresh": "自动刷新(&R)",
    "Page &Download Control": "页面下载控制(&D)",
    "Show &Images": "显示图片(&I)",
    "Play &Videos": "播放视频(&V)",
    "Play &Sounds": "播放声音(&S)",
    "Enable S&cripts": "允许脚本(&C)",
    "Enable &Java": "允许 Java(&J)",
    "Enable &ActiveX": "允许 ActiveX(&A)",
    "Enable &Web Proxy": "启用网页代理(&W)",
    "&Quick Key": "快捷键(&Q)",
    "&Enable Quick Key": "启用快捷键(&E)",
    "&Set Quick Key...": "设置快捷键(&S)...",
    "URL Ali&as": "网址别名(&A)",
    "&Enable URL Alias": "启用网址别名(&E)",
    "&Set URL Alias...": "设置网址别名(&S)...",
    "Assign to URL Ali&as...": "设为网址别名(&A)...",
    "Assign to &Quick Key...": "设为快捷键(&Q)...",
    "Open Links in &New Window": "在新窗口中打开链接(&N)",
    "Acti&vate New Window": "激活新窗口(&V)",
    "New Window Ne&xt to Current": "新窗口在当前窗口之后(&X)",
    "Invalid URL !": "无效的网址 !",
})

# quick keys and aliases
TRANSLATIONS.update({
    "Quick Key": "快捷键",
    "Set URL Alias": "设置网址别名",
    "Input URL Alias": "输入网址别名",
    "&Append": "追加(&A)",
    "Use Quick Key of Internet Expleror": "使用 Internet Explorer 的快捷键",
    "Note: several addresses joined by | open together, each in a page of its own.": "注意：用 | 连接的多个地址一起打开，每个地址一个页面。",
    "Alias:": "别名:",
    "Alias": "别名",
    "Key": "键",
    "The URL aliases could not be written to Korvalo.ini; it keeps those saved before.": "网址别名无法写入 Korvalo.ini；其中保留以前保存的别名。",
    "The quick keys could not be written to Korvalo.ini; it keeps those saved before.": "快捷键无法写入 Korvalo.ini；其中保留以前保存的快捷键。",
})

# new-page and Up commands
TRANSLATIONS.update({
    "Open File": "打开文件",
    "Address of URL or File or Folder:": "网址、文件或文件夹的地址:",
    "Open In New Window": "在新窗口中打开",
    "Direct Open Local File": "直接打开本地文件",
    "B&rowse...": "浏览(&R)...",
    "Web Pages, Text, Pictures and Sounds|*.htm;*.html;*.shtml;*.mht;*.xml;*.txt;*.gif;*.jpg;*.jpeg;*.png;*.bmp;*.ico;*.wav;*.mid;*.mp3|HTML Files (*.htm;*.html)|*.htm;*.html;*.shtml;*.mht|Text Files (*.txt)|*.txt|Picture Files|*.gif;*.jpg;*.jpeg;*.png;*.bmp;*.ico|Sound Files|*.wav;*.mid;*.mp3|All Files (*.*)|*.*||":
        "网页、文本、图片和声音|*.htm;*.html;*.shtml;*.mht;*.xml;*.txt;*.gif;*.jpg;*.jpeg;*.png;*.bmp;*.ico;*.wav;*.mid;*.mp3|HTML 文件 (*.htm;*.html)|*.htm;*.html;*.shtml;*.mht|文本文件 (*.txt)|*.txt|图片文件|*.gif;*.jpg;*.jpeg;*.png;*.bmp;*.ico|声音文件|*.wav;*.mid;*.mp3|所有文件 (*.*)|*.*||",
})

# page commands, auto scroll and auto refresh
TRANSLATIONS.update({
    "Please select a proxy before enable !": "请先选择一个代理 !",
})

# dragged links and text
TRANSLATIONS.update({
    "Text Saved => ": "文本已保存 => ",
    "The text could not be written to this file; nothing was saved.": "无法将文本写入此文件，未保存任何内容。",
})

# opening favorites
TRANSLATIONS.update({
})

# the side bar and its Resource page
TRANSLATIONS.update({
    "History": "历史",
    "Folder": "文件夹",
    "Resource": "资源",
    "&Hide": "隐藏(&H)",
    "Sid&e Bar": "侧边栏(&E)",
    "&History": "历史(&H)",
    "&Favorites": "收藏夹(&F)",
    "F&older": "文件夹(&O)",
    "&Resource": "资源(&R)",
})

# the favorites side-bar page
TRANSLATIONS.update({
    "&Find...": "查找(&F)...",
    "&Open All Links": "打开所有链接(&O)",
    "&Set As Startup Folder": "设为启动文件夹(&S)",
    "Add": "添加",
    "Add To &Group": "添加到组(&G)",
    "Add To &Startup Folder": "添加到启动文件夹(&S)",
    "Add to &Quick Key...": "添加到快捷键(&Q)...",
    "Add to URL &Alias...": "添加到地址别名(&A)...",
    "Folder On&ly": "只显示文件夹(&L)",
    "FolderOnly": "只显示文件夹",
    "Open in &New Window": "在新窗口中打开(&N)",
    "Organize": "整理",
    "P&roperty...": "属性(&R)...",
    "Rena&me": "重命名(&M)",
    "&Reset Order": "重置顺序(&R)",
    "Unset Startup Folder": "取消启动文件夹",
})

# dragging in the favorites tree
TRANSLATIONS.update({
})

# adding and organising favorites
DIALOG_SECTIONS["IDD_ADD_TO_FAV"] = "DialogAddToFav"
TRANSLATIONS.update({
    "&Favorite...": "收藏夹(&F)...",
    "A favorite named \"%s\" is there already. Replace it?": "已有名为“%s”的收藏。要替换它吗?",
    "Add to Favorite": "添加到收藏夹",
    "Enable ActiveX": "启用 ActiveX",
    "Enable Java": "启用 Java",
    "Enable Script": "启用脚本",
    "Folder:": "文件夹:",
    "Play Sounds": "播放声音",
    "Play Videos": "播放视频",
    "Show Images": "显示图片",
    "Use Special Download Control": "使用特别下载控制",
})

# group dialogs
DIALOG_SECTIONS.update({
    "IDD_GROUP": "DialogGroup",
    "IDD_GROUP_URL": "DialogGroupUrl",
    "IDD_GROUP_SELECT": "DialogGroupSelect",
})
TRANSLATIONS.update({
    "&Name:": "名称(&N):",
    "&URL:": "地址(&U):",
    "Can not create group, name can not use \\\\ / : * ? \" < > |": "无法创建组，名称不能使用 \\ / : * ? \" < > |",
    "Close All Before Open New Group": "打开新组前关闭所有窗口",
    "De&lete": "删除(&L)",
    "Do you really want to Delete this Group?": "确实要删除这个组吗？",
    "Enable ActiveX": "允许 ActiveX",
    "Enable Java": "允许 Java",
    "Enable Script": "允许脚本",
    "Get &Time": "取时间(&T)",
    "Group &Name:": "组名称(&N):",
    "Groups:": "组:",
    "I&nsert": "插入(&N)",
    "Members:": "成员:",
    "New Group": "新组",
    "Open the url when open group": "打开组时打开此地址",
    "Play Sounds": "播放声音",
    "Play Videos": "播放视频",
    "Select URL": "选择地址",
    "Set Groups": "设置组",
    "Show Images": "显示图片",
    "Show Member in Group Menu": "在组菜单中显示成员",
    "This group has %d pages to open.\\r\\n\\r\\nDo you want to open them all?": "这个组有 %d 个页面要打开。\\r\\n\\r\\n确实要全部打开吗？",
    "URL in Group": "组中的地址",
    "Use Special Download Control": "使用特别的下载控制",
})

# external tools and their dialog
DIALOG_SECTIONS["IDD_EXTERNAL"] = "DialogExternal"
TRANSLATIONS.update({
    "&Auto Run Selected After Downloading\\tAlt+R": "下载完成后自动运行选中的工具(&A)\\tAlt+R",
    "&Run Selected in Current Window\\tCtrl+R": "在当前窗口运行选中的工具(&R)\\tCtrl+R",
    "&Set External Toolbar...": "设置外部工具栏(&S)...",
    "Auto Close": "自动关闭",
    "Auto Run": "自动运行",
    "Auto Start": "自动启动",
    "Command": "命令",
    "Command:": "命令:",
    "E&xternal Toolbar": "外部工具栏(&X)",
    "Import &Plugin...": "导入插件(&P)...",
    "Parameter:": "参数:",
    "Script Plug In Files (*.ini); Exe Files (*.exe)|*.exe;*.ini|Exe Files (*.exe)|*.exe|Script Plug In Files (*.ini)|*.ini|All Files (*.*)|*.*||":
        "脚本插件文件 (*.ini); 程序文件 (*.exe)|*.exe;*.ini|程序文件 (*.exe)|*.exe|脚本插件文件 (*.ini)|*.ini|所有文件 (*.*)|*.*||",
    "Script plug-ins cannot start or close with the browser. Choosing a plug-in folder imports all its script plug-ins at once. A name of \"--\" adds a separator.":
        "脚本插件不能随浏览器启动或关闭。选择一个插件文件夹可一次导入其中所有的脚本插件。名称为“--”时添加一条分隔线。",
    "Set External Toolbar": "设置外部工具栏",
    "The external tools could not be saved; the list saved before is kept.": "无法保存外部工具；保留之前保存的列表。",
})

# the collector
DIALOG_SECTIONS.update({
    "IDD_COLLECTOR": "DialogCollector",
})
TRANSLATIONS.update({
    "Collector of Text, Output, Script": "文本、输出、脚本收集器",
    "&Collector\\tCtrl+G": "收集器(&C)\\tCtrl+G",
    "Text Collector": "文本收集器",
    "Output Collector (Image, Page, Filter List...)": "输出收集器（图片、页面、过滤列表……）",
    "Script Collector": "脚本收集器",
    "Save": "保存",
    "Clean": "清除",
    "Transparent Mode": "透明模式",
    "Run Selected Script Text": "运行选中的脚本",
    "Open Selected Text": "打开选中的文本",
    "Open Cursor Line URL (Double Click Cursor Line)": "打开光标所在行的地址（双击该行）",
    "Image Existed => ": "图片已存在 => ",
    "Image Saved => ": "图片已保存 => ",
    "Do you really want to clean the collector ?": "确实要清除收集器吗？",
    "Can't save this image.": "无法保存这个图片。",
    "Auto Popup Filter => ": "自动弹出窗口过滤 => ",
    "User List  Filter => ": "用户列表过滤 => ",
    "Text collector has max text, please clear it !": "文本收集器已满，请清除！",
    "Output collector has max text, please clear it !": "输出收集器已满，请清除！",
    "Please select script in script collector first !": "请先在脚本收集器中选择脚本！",
    "Please select text in collector !": "请在收集器中选择文本！",
    "Not valid URL string !": "不是有效的地址！",
    "Dialog Filter => ": "对话框过滤 => ",
})

# download-manager hand-off
TRANSLATIONS.update({
})

# proxy lists and switching
TRANSLATIONS.update({
    "A proxy address with a user name or password is not kept:": "含有用户名或密码的代理地址不会保存：",
    "Please select a proxy server before enable !": "请先选择一个代理服务器再启用！",
    "Fail to set proxy server. Please use Internet Option to try again.": "设置代理服务器失败。请使用 Internet 选项重试。",
    "IE proxy server is empty !": "IE 代理服务器为空！",
    "The proxy is added successfully.": "代理已成功添加。",
    "Invalid": "无效",
    "Slower": "较慢",
    "Slow": "慢",
    "Normal": "一般",
    "Fast": "快",
    "Faster": "较快",
    "Proxy Server": "代理服务器",
    "Translation Proxy": "翻译代理",
    "Web Proxy": "网页代理",
    "This page offers a proxy. Add it to your proxy list?": "此网页提供了一个代理。要把它添加到代理列表吗？",
    "The proxy lists could not be saved; Proxy.ini keeps what it had.": "无法保存代理列表；Proxy.ini 保留原有内容。",
    "Set Proxy...": "设置代理...",
    "Pr&oxy": "代理(&O)",
    "&Enable Proxy Server": "启用代理服务器(&E)",
    "Use &IE Proxy": "使用 IE 代理(&I)",
    "&Set Proxy...": "设置代理(&S)...",
    "&Import Proxy...": "导入代理(&I)...",
    "E&xport Proxy...": "导出代理(&X)...",
})

# proxy dialogs
DIALOG_SECTIONS.update({
    "IDD_PROXY": "DialogProxy",
    "IDD_PROXY_INFO": "DialogProxyInfo",
    "IDD_SELECT_PROXY": "DialogSelectProxy",
})
COMBO_ITEMS[("DialogProxyInfo", "IDC_PROXYINFO_SPEED")] = ["Invalid", "Slower", "Slow", "Normal", "Fast", "Faster"]
TRANSLATIONS.update({
    "Set Proxy": "设置代理",
    "Proxy Category:": "代理类别：",
    "I&nsert": "插入(&N)",
    "De&lete": "删除(&L)",
    "Proxy:": "代理：",
    "Proxy Server By pass URL(separate with space):": "不使用代理服务器的地址(用空格分隔)：",
    "Enable Proxy Server": "启用代理服务器",
    "Enable Web Proxy/Translate Proxy": "启用网页代理/翻译代理",
    "A proxy named \"--\" is a separator.": "名为 \"--\" 的代理是分隔线。",
    "Proxy Item": "代理项",
    "Proxy Name:": "代理名称：",
    "Proxy URL:": "代理地址：",
    "Proxy Speed:": "代理速度：",
    "Invalid": "无效",
    "Slower": "很慢",
    "Slow": "慢",
    "Normal": "一般",
    "Fast": "快",
    "Faster": "很快",
    "Input Proxy Category": "输入代理类别",
    "Category Name:": "类别名称：",
    "Clean Category": "清空类别",
    "Do you really want to delete this category?": "确实要删除这个类别吗？",
    "Can't move this proxy.": "无法移动这个代理。",
    "Speed": "速度",
    "Name can not be null !": "名称不能为空！",
    "URL can not be null !": "地址不能为空！",
    "Can not open the file %s:\\r\\n%s": "无法打开文件 %s：\\r\\n%s",
    "Can not create the file %s:\\r\\n%s": "无法创建文件 %s：\\r\\n%s",
    "Type the address without the user name and password.": "请输入不含用户名和密码的地址。",
    "%d line(s) of the file were not imported.": "文件中有 %d 行未导入。",
})

# page saving: menus
TRANSLATIONS.update({
    "Save &Whole Content...\\tCtrl+E": "保存全部内容(&W)...\\tCtrl+E",
    "A&uto Save\\tCtrl+B": "自动保存(&U)\\tCtrl+B",
    "Auto Save (A&ll)": "自动保存全部(&L)",
    "Auto Save (&Sort)...\\tCtrl+U": "自动分类保存(&S)...\\tCtrl+U",
    "A&uto Save": "自动保存(&U)",
    "Auto Sor&t Save...": "自动分类保存(&T)...",
})

# automatic page saving
TRANSLATIONS.update({
    "Page Saved => ": "页面已保存 => ",
    "Could not save %s.": "无法保存 %s。",
})

# save whole content
TRANSLATIONS.update({
    "HTML Files (*.htm;*.html)|*.htm;*.html|All Files (*.*)|*.*||": "HTML 文件 (*.htm;*.html)|*.htm;*.html|所有文件 (*.*)|*.*||",
    "The page could not be saved as %s": "无法将网页保存为 %s",
    "The page's files could not all be saved: %s": "网页的文件未能全部保存：%s",
    "The web archive could not be saved as %s": "无法将网页存档保存为 %s",
})

# sorted-save dialog
DIALOG_SECTIONS["IDD_SORT_SAVE"] = "DialogSortSave"
TRANSLATIONS.update({
    "Auto Sort Save": "自动分类保存",
    "Select Directory:": "选择目录：",
    "&New...": "新建(&N)...",
    "&Rename...": "重命名(&R)...",
    "O&pen": "打开(&P)",
    "Sort By &Date": "按日期分类(&D)",
    "&Auto Save": "自动保存(&A)",
    "Show Auto Sort Save Dialog": "显示自动分类保存对话框",
    "Name By Page Title": "以网页标题命名",
    "File Name:": "文件名：",
    "New Directory Name:": "新目录名：",
    "Can not rename the folder %s.": "无法重命名文件夹 %s。",
    "Can not create the folder %s.": "无法创建文件夹 %s。",
})

# options dialog: the menu items and the page captions
DIALOG_SECTIONS.update({
    "IDD_OPTIONS": "DialogOptions",
    "IDD_GENERAL_PROP": "DialogGeneralProp",
    "IDD_CONFIRM_PROP": "DialogConfirmProp",
    "IDD_START_PROP": "DialogStartProp",
    "IDD_DELETE_PROP": "DialogDeleteProp",
    "IDD_WINDOW_PROP": "DialogWindowProp",
    "IDD_MENU_PROP": "DialogMenuProp",
    "IDD_TOOLBAR_PROP": "DialogToolbarProp",
    "IDD_STATUSBAR_PROP": "DialogStatusBarProp",
    "IDD_COLLECTOR_PROP": "DialogCollectorProp",
    "IDD_TAB_PROP": "DialogTabProp",
    "IDD_TABSTYLE_PROP": "DialogTabStyleProp",
    "IDD_SAVE_PROP": "DialogSaveProp",
    "IDD_DOWN_PROP": "DialogDownProp",
    "IDD_FTP_PROP": "DialogFtpProp",
    "IDD_GESTURE_PROP": "DialogMouseProp",
    "IDD_MOUSE_PROP": "DialogMouseDragProp",
    "IDD_POPUP_FILTER": "DialogPopupFilter",
    "IDD_CONTENT_FILTER": "DialogContentFilter",
    "IDD_OTHER_PROP": "DialogOtherProp",
})
TRANSLATIONS.update({
    "&Korvalo Options...": "Korvalo 选项(&K)...",
    "Set Ad Filter...": "设置广告过滤...",
    "General": "常规",
    "Confirm": "确认",
    "Start/Close": "启动/关闭",
    "Delete": "删除",
    "Window": "窗口",
    "Menu": "菜单",
    "Toolbars": "工具栏",
    "Status Bar": "状态栏",
    "Collector": "收集器",
    "Tab": "标签",
    "Tab Style": "标签样式",
    "Download": "下载",
    "Ftp URL": "Ftp 地址",
    "Mouse": "鼠标",
    "Mouse Drag": "鼠标拖动",
    "Popup Filter": "弹出窗口过滤",
    "Content Filter": "内容过滤",
    "Else": "其他",
})

# options dialog: the host and its messages
TRANSLATIONS.update({
    "Please enter an integer.": "请输入一个整数。",
    "Please enter an integer between %1 and %2.": "请输入 %1 到 %2 之间的整数。",
    "Please enter no more than %1 characters.": "请输入不超过 %1 个字符。",
    "Please enter a positive integer.": "请输入一个正整数。",
    "Korvalo Options": "Korvalo 选项",
    "%1 / %2: %3": "%1 / %2：%3",
    "%1: %2": "%1：%2",
})

# options: the General, Confirm, Start/Close and Delete pages
TRANSLATIONS.update({
    "Disable Script Error Tip": "禁止脚本错误提示",
    "Enable Title Animation Icon": "启用标题动画图标",
    "Forbid Change Home Page": "禁止修改主页",
    "Forbid Multiple Korvalo": "禁止运行多个 Korvalo",
    "Forbid Show Window Main Title": "禁止显示窗口主标题",
    "Path": "路径",
    "Skin Path:": "皮肤路径:",
    "Group Path:": "组路径:",
    "Use Favorite Path of Internet Explorer": "使用 Internet Explorer 的收藏夹路径",
    "Favorite Path:": "收藏夹路径:",
    "Use Default Link Bar Path": "使用默认链接栏路径",
    "Link Bar Path:": "链接栏路径:",
    "Auto Run Korvalo After Windows Power On": "Windows 启动后自动运行 Korvalo",
    "Confirm Exit": "退出确认",
    "Enable Confirm When Exit": "退出时确认",
    "Enable Confirm When Exit (Page Downloading)": "退出时确认(页面正在下载)",
    "Confirm Close": "关闭确认",
    "Enable Confirm When Close All Pages": "关闭所有页面时确认",
    "Enable Confirm When Close All Pages (Keep Current)": "关闭所有页面时确认(保留当前页)",
    "Enable Confirm When Close Locked Page": "关闭锁定页面时确认",
    "Confirm Navigate": "浏览确认",
    "Enable Confirm When Navigate Unsafe Page": "浏览不安全页面时确认",
    "Start Mode": "启动模式",
    "Blank Page": "空白页",
    "Home Page": "主页",
    "Last Visited": "上次浏览的页面",
    "Last Visited (Direct)": "上次浏览的页面(直接打开)",
    "Startup Favorites": "启动收藏夹",
    "Startup Group": "启动组",
    "Save last closed page and auto load to menu when start": "保存最后关闭的页面并在启动时载入到菜单",
    "Close Mode": "关闭模式",
    "Clean Cookies": "清除 Cookies",
    "Clean History": "清除历史记录",
    "Clean Cache": "清除缓存",
    "Clean Saved Form Data": "清除保存的表单数据",
    "Clean Typed Address": "清除输入的地址",
    "Clean Typed Search Keyword": "清除输入的搜索关键字",
    "Clean Undo Close": "清除撤消关闭列表",
    "Delete Typed Address": "删除输入的地址",
    "Delete Typed Search Keyword": "删除输入的搜索关键字",
    "Delete All": "全部删除",
    "Edit": "编辑",
    "Input Keyword:": "输入关键字:",
    "A folder may not hold any of the characters * ? \" < > |.": "文件夹不能含有以下字符: * ? \" < > |",
})

# options: the Window, Menu, Toolbars, Status Bar and Collector pages
COMBO_ITEMS[("DialogWindowProp", "IDC_WINDOW_NEW_SEQUENCE")] = ["Tail", "Next", "Previous"]
COMBO_ITEMS[("DialogWindowProp", "IDC_WINDOW_CLOSE_SEQUENCE")] = ["Tail", "Next", "Previous"]
COMBO_ITEMS[("DialogWindowProp", "IDC_WINDOW_NEW_WINDOW")] = [
    "Blank Page", "-----", "Home Page", "From Clipboard", "-----", "Selected Text", "Selected Links", "-----",
    "Current Page", "Current Up Page", "Current Root Page"]
TRANSLATIONS.update({
    "Window Sequence": "窗口顺序",
    "New Window To:": "新窗口位置:",
    "Close Window To:": "关闭窗口后转到:",
    "Tail": "末尾",
    "Next": "下一个",
    "Previous": "上一个",
    "Ctrl+N, New Button": "Ctrl+N、新建按钮",
    "Blank Page": "空白页",
    "-----": "-----",
    "Home Page": "主页",
    "From Clipboard": "从剪贴板",
    "Selected Text": "选定的文本",
    "Selected Links": "选定的链接",
    "Current Page": "当前页面",
    "Current Up Page": "当前页面的上一级",
    "Current Root Page": "当前页面的根",
    "Window Control": "窗口控制",
    "Open Interval(s):": "打开间隔(秒):",
    "Open Max Once:": "一次最多打开:",
    "Transparent (5 ~ 255)": "透明度 (5 ~ 255)",
    "Collector:": "收集器:",
    "Monitor:": "监视器:",
    "New Address": "新地址",
    "Local File": "本地文件",
    "Link in Page": "页面中的链接",
    "Active New Window": "激活新窗口",
    "All Windows": "所有窗口",
    "File/New Window": "文件/新建窗口",
    "Special": "特殊",
    "Open Folder to My Computer": "在我的电脑中打开文件夹",
    "ReLoad Unshown Image": "重新载入未显示的图片",
    "Enable Auto Refresh Current Page": "启用自动刷新当前页面",
    "At Least Keep One Blank Page": "至少保留一个空白页",
    "Monitor Clipboard When New Blank Page": "新建空白页时监视剪贴板",
    "Use Target Frame Name When Open Page": "打开页面时使用目标框架名",
    "A separator cannot be chosen: Ctrl+N and the New button would do nothing.":
        "不能选择分隔线：Ctrl+N 和新建按钮将不起作用。",
    "Favorite Menu": "收藏夹菜单",
    "Single Column Favorite Menu": "单列收藏夹菜单",
    "Compacted Favorite Bar": "紧凑的收藏栏",
    "Favorite Bar Show URL": "收藏栏显示地址",
    "Display \"Add URL here...\"": "显示“添加到此处...”",
    "Display \"Open All URL\"": "显示“打开所有地址”",
    "Show Hidden File": "显示隐藏文件",
    "Menu Size": "菜单大小",
    "Max Menu Chars:": "菜单最多字符数:",
    "Toolbar Option": "工具栏选项",
    "Show Toolbar Label": "显示工具栏标签",
    "Show Address Bar Button": "显示地址栏按钮",
    "Show Search Bar Button": "显示搜索栏按钮",
    "Show Combo Box Icon": "显示组合框图标",
    "Click Address Bar Go Pop Proxy Menu": "单击地址栏转到按钮弹出代理菜单",
    "Full Screen Show": "全屏时显示",
    "Auto Hide Show": "自动隐藏时显示",
    "Toolbar": "工具栏",
    "External Toolbar": "外部工具栏",
    "Address Bar": "地址栏",
    "Search Bar": "搜索栏",
    "Favorites Bar": "收藏栏",
    "Link Bar": "链接栏",
    "Tab Bar": "标签栏",
    "System Bar": "系统栏",
    "Menu Bar": "菜单栏",
    "Status Bar Display Format": "状态栏显示格式",
    "A.Year\\r\\nB.Month\\r\\nC.Day\\r\\nD.Hour\\r\\nE.Minute\\r\\nF.Second\\r\\nG.Day of Week\\r\\nH.Online Time\\r\\nI.Page Count\\r\\nJ.Filtered Page Count":
        "A.年\\r\\nB.月\\r\\nC.日\\r\\nD.时\\r\\nE.分\\r\\nF.秒\\r\\nG.星期\\r\\nH.在线时间\\r\\nI.页面数\\r\\nJ.已过滤页面数",
    "K.Local IP Address\\r\\nL.Available Memory\\r\\nM.Network Download Speed(K/S)\\r\\nN.Network Upload Speed(K/S)\\r\\nO.Network Total Speed(K/S)\\r\\nP.Network Download Stat(M)\\r\\nQ.Network Upload Stat(M)\\r\\nR.Network Total Stat(M)\\r\\nS.Modem Speed(K/S)":
        "K.本机 IP 地址\\r\\nL.可用内存\\r\\nM.网络下载速度(K/S)\\r\\nN.网络上传速度(K/S)\\r\\nO.网络总速度(K/S)\\r\\nP.网络下载统计(M)\\r\\nQ.网络上传统计(M)\\r\\nR.网络总统计(M)\\r\\nS.调制解调器速度(K/S)",
    "T.Proxy Server Name\\r\\nU.Proxy Server Address": "T.代理服务器名称\\r\\nU.代理服务器地址",
    "Collector General": "收集器常规",
    "Add Current Time Before Content": "在内容前添加当前时间",
    "Add New Content to Top": "新内容添加到顶部",
    "Add New Content to Bottom": "新内容添加到底部",
    "Collector of Output": "输出收集器",
    "Save Popup Filter Information": "保存弹出窗口过滤信息",
    "Save Content Filter Information": "保存内容过滤信息",
    "Save Page Saved Information": "保存页面保存信息",
    "Save Image Saved Information": "保存图片保存信息",
    "Save Text Saved Information": "保存文本保存信息",
    "Auto Clean Collector Output When Exit": "退出时自动清空收集器输出",
})
TRANSLATIONS.update({
})

# options: the Popup Filter and Content Filter pages
TRANSLATIONS.update({
    "Enable Filter Popup Ad Window": "启用弹出广告窗口过滤",
    "Enable Filter Auto Popup Ad Window": "启用自动弹出广告窗口过滤",
    "Enable Filter Duplicate Popup Ad Window": "启用重复弹出广告窗口过滤",
    "Enable Filter List Popup Ad Window (can use *)": "启用列表弹出广告窗口过滤（可用 *）",
    "UnFilter List Popup Ad Window (can use *):": "不过滤的弹出窗口列表（可用 *）：",
    "I&nsert": "插入(&N)",
    "De&lete": "删除(&L)",
    "Edi&t": "编辑(&T)",
    "Don't Show Confirm Dialog of Filter Auto Popup Ad Window": "过滤自动弹出广告窗口时不显示确认对话框",
    "Play Sound When Filter Popup Ad Window": "过滤弹出广告窗口时播放声音",
    "Filter Auto Popup Ad Window When Refresh Page": "刷新网页时过滤自动弹出广告窗口",
    "Disable Filter Dialog Window When Click Page": "单击网页时不过滤对话框窗口",
    "Auto Popup Filter Level:": "自动弹出过滤级别：",
    "Strict\\n\\nNormal\\n\\nLoose": "严格\\n\\n普通\\n\\n宽松",
    "Enable Filter List Ad Content (Can use *)": "启用列表广告内容过滤（可用 *）",
    "UnFilter List Ad Content (Can use *):": "不过滤的广告内容列表（可用 *）：",
    "Kill Blank Ad Content As:": "将广告内容替换为：",
})

# options: the strings the options command shares
TRANSLATIONS.update({
    "Some settings could not be saved. They are in use until Korvalo is closed.": "部分设置无法保存。它们在 Korvalo 关闭前仍然有效。",
    "The minimum tab width is larger than the maximum tab width.": "标签最小宽度大于最大宽度。",
})


# options: the Tab and Tab Style pages
COMBO_ITEMS[("DialogTabProp", "IDC_TAB_DOUBLE_CLICK")] = [
    "None", "Close Window", "Save As", "Save HTML", "Auto Save", "Lock Window", "Refresh", "Auto Sort Save"]
COMBO_ITEMS[("DialogTabProp", "IDC_TAB_MIDDLE_CLICK")] = COMBO_ITEMS[("DialogTabProp", "IDC_TAB_DOUBLE_CLICK")]
COMBO_ITEMS[("DialogTabProp", "IDC_TAB_CTRL_RIGHT_CLICK")] = COMBO_ITEMS[("DialogTabProp", "IDC_TAB_DOUBLE_CLICK")]
TRANSLATIONS.update({
    "Tab General": "标签常规",
    "Multiple Rows": "多行显示",
    "Auto Adjusting Tab": "自动调整标签宽度",
    "Show Index Number": "显示序号",
    "Show \"...\"": "显示“...”",
    "Show Read Icon": "显示已读图标",
    "Click Icon Close:": "单击图标关闭:",
    "Disable": "禁用",
    "Right Key": "右键",
    "Left Key": "左键",
    "Tab Width": "标签宽度",
    "Max Width:": "最大宽度:",
    "Min Width:": "最小宽度:",
    "Max Chars:": "最多字符数:",
    "Switch Tab By Mouse Wheel": "用鼠标滚轮切换标签",
    "Press Mouse Right Button": "按住鼠标右键",
    "Wheel On Tab": "在标签上滚动",
    "Tab Click": "标签单击",
    "Left Double Click:": "左键双击:",
    "Middle Click:": "中键单击:",
    "Right Click + Ctrl:": "Ctrl+右键单击:",
    "Double Click Tab Blank Area": "双击标签栏空白处",
    "Left Key:": "左键:",
    "Right Key:": "右键:",
    "Close Window": "关闭窗口",
    "Save As": "另存为",
    "Save HTML": "保存 HTML",
    "Auto Save": "自动保存",
    "Lock Window": "锁定窗口",
    "Refresh": "刷新",
    "Tab Style": "标签样式",
    "Normal Tab": "普通标签",
    "Flat Tab": "平面标签",
    "Flat Button": "平面按钮",
    "Place Tab at Top": "标签放在顶部",
    "Tab Color": "标签颜色",
    "Unselected Tab Color...": "未选中标签颜色...",
    "Unselected Tab Font Color...": "未选中标签字体颜色...",
    "Selected Tab Font Color...": "选中标签字体颜色...",
    "Tab Separator Color...": "标签分隔线颜色...",
    "Use Default Color Scheme": "使用默认配色方案",
})

# options: the Save, Download and Ftp URL pages
COMBO_ITEMS[("DialogSaveProp", "IDC_SAVE_AUTO_TYPE")] = [
    "Whole Web Page(.htm, .html)", "Whole Web Page(.mht)", "Original Page HTML", "Save Whole Content",
    "Web Page HTML", "Text File(.txt)"]
COMBO_ITEMS[("DialogDownProp", "IDC_DOWN_ALL")] = ["None", "My Computer Page", "My Computer Page and Intranet Page"]
TRANSLATIONS.update({
    "Page Save": "网页保存",
    "Save Page by Site": "按网站保存网页",
    "Name Page By Title": "以标题命名网页",
    "Save Page by Date": "按日期保存网页",
    "Auto Save Path:": "自动保存路径:",
    "Auto Save Type:": "自动保存类型:",
    "Whole Web Page(.htm, .html)": "完整网页(.htm, .html)",
    "Whole Web Page(.mht)": "完整网页(.mht)",
    "Original Page HTML": "原始网页 HTML",
    "Save Whole Content": "保存全部内容",
    "Web Page HTML": "网页 HTML",
    "Text File(.txt)": "文本文件(.txt)",
    "Auto Sort Save Path:": "自动分类保存路径:",
    "Show Auto Sort Save Dialog": "显示自动分类保存对话框",
    "Image Save": "图片保存",
    "Save Image by Site": "按网站保存图片",
    "Default Download Control": "默认下载控制",
    "Enable Animations (All Windows)": "播放动画 (所有窗口)",
    "Enable Flash (All Windows)": "启用 Flash (所有窗口)",
    "Special Download Control": "特殊下载控制",
    "These Pages Download All:": "以下网页全部下载:",
    "My Computer Page": "我的电脑中的网页",
    "My Computer Page and Intranet Page": "我的电脑和本地网络中的网页",
    "Download Manager": "下载管理器",
    "Select Download Manager:": "选择下载管理器:",
    "Edit...": "编辑...",
    "Monitor File Type:": "监视的文件类型:",
    "Note: Press Ctrl Key to Ignore Download Manager": "注意: 按住 Ctrl 键可不使用下载管理器",
    "Ftp URL Open Option": "Ftp 地址打开方式",
    "Open In Korvalo": "在 Korvalo 中打开",
    "Open In Others Ftp Application": "在其他 Ftp 程序中打开",
    "Note: Press Ctrl Key to Ignore Ftp Application": "注意: 按住 Ctrl 键可不使用 Ftp 程序",
    "Exe Files (*.exe)|*.exe|All Files (*.*)|*.*||": "可执行文件 (*.exe)|*.exe|所有文件 (*.*)|*.*||",
})

# options: the Mouse and Mouse Drag pages
_IMAGE_ACTIONS = ["None", "Collector", "Open", "Pop Menu", "Show URL", "Add to Filter", "Edit URL", "Copy URL",
                  "Show Image", "Open URL"]
_TEXT_ACTIONS = ["None", "Collector", "Pop Menu", "Open", "Open in Foreground", "Open in IE", "Search", "Highlight",
                 "Find in Page", "Save Text", "Auto Save Text", "Edit Text", "Copy Text", "Open Selected Links",
                 "Add to Filter", "Open in Background", "Open in Other Side"]
_LINK_ACTIONS = ["None", "Collector", "Pop Menu", "Open", "Open in Foreground", "Open In IE", "Open Jump URL",
                 "Edit Text", "Copy Text", "Edit URL", "Copy URL", "Add to Filter", "Add to Favorite",
                 "Open in Background", "Open in Other Side", "Show Image", "Edit Image URL"]
for _kind, _actions in (("IMG", _IMAGE_ACTIONS), ("TEXT", _TEXT_ACTIONS), ("LINK", _LINK_ACTIONS)):
    for _direction in ("UP", "LEFT", "DOWN", "RIGHT"):
        COMBO_ITEMS[("DialogMouseDragProp", "IDC_MOUSE_%s_%s" % (_kind, _direction))] = _actions
TRANSLATIONS.update({
    "Mouse Button Action and Gesture": "鼠标按键动作和手势",
    "X": "X",
    "Show Mouse Gesture in Status Bar": "在状态栏显示鼠标手势",
    "Left Click": "左键单击",
    "Left Double Click": "左键双击",
    "Middle Click": "中键单击",
    "Right Click": "右键单击",
    "Left-Right Click": "左-右键单击",
    "Right-Left Click": "右-左键单击",
    "Mouse Drag Image Direction": "鼠标拖动图片方向",
    "Mouse Drag Text Direction": "鼠标拖动文本方向",
    "Mouse Drag Link Direction": "鼠标拖动链接方向",
    "Up:": "上:",
    "Left:": "左:",
    "Down:": "下:",
    "Right:": "右:",
    "Simulate Drag Link as Shift+Click": "将拖动链接模拟为 Shift+单击",
    "Pop Menu": "弹出菜单",
    "Show URL": "显示地址",
    "Add to Filter": "添加到过滤列表",
    "Edit URL": "编辑地址",
    "Show Image": "显示图片",
    "Open URL": "打开地址",
    "Open in IE": "在 IE 中打开",
    "Open In IE": "在 IE 中打开",
    "Highlight": "高亮显示",
    "Save Text": "保存文本",
    "Auto Save Text": "自动保存文本",
    "Edit Text": "编辑文本",
    "Copy Text": "复制文本",
    "Open Selected Links": "打开选定的链接",
    "Open Jump URL": "直接打开跳转地址",
    "Edit Image URL": "编辑图片地址",
})

# options: the Else page
TRANSLATIONS.update({
    "Menu Style": "菜单风格",
    "Standard": "标准",
    "OfficeXp": "OfficeXp",
    "Show/Hide Korvalo Hot Key": "显示/隐藏 Korvalo 的热键",
    "Update": "更新",
    "Domain Completion": "域名补全",
    "Ctrl": "Ctrl",
    "Shift": "Shift",
    "Ctrl+Shift": "Ctrl+Shift",
    "System Tray": "系统托盘",
    "Show Tray Icon": "显示托盘图标",
    "Minimize to Tray": "最小化到托盘",
    "Close to Tray": "关闭到托盘",
    "Close to Tray  Close All": "关闭到托盘时关闭全部页面",
    "Default Browser": "默认浏览器",
    "Set Korvalo as Default Browser...": "将 Korvalo 设为默认浏览器...",
    "The hot key of \"Hide/Show Korvalo\" have been registered! Another Korvalo or Application have registered the hot key!":
        "“隐藏/显示 Korvalo”的热键已被注册！另一个 Korvalo 或其他程序已注册了该热键！",
    "Register hot key ok!": "热键注册成功！",
    "Do you want to set hot key null ?": "确实要将热键设为空吗？",
})

# page display and browser settings
TRANSLATIONS.update({
    "&Background Color": "背景颜色(&B)",
    "&Encode": "编码(&E)",
    "&Internet Options...": "Internet 选项(&I)...",
    "&Set Background Color...": "设置背景颜色(&S)...",
    "&Work Offline\\tAlt+O": "脱机工作(&W)\\tAlt+O",
    "Apply to &All Pages": "应用到所有页面(&A)",
    "Apply to &Current Page": "应用到当前页面(&C)",
    "Apply to Every Page A&fter Loading": "页面载入后自动应用(&F)",
    "Arabic Alphabet (ISO)": "阿拉伯字母 (ISO)",
    "Arabic Alphabet (Windows)": "阿拉伯字母 (Windows)",
    "Auto Select": "自动选择",
    "Baltic Alphabet (ISO) ": "波罗的海字母 (ISO) ",
    "Baltic Alphabet (Windows)": "波罗的海字母 (Windows)",
    "Central European (DOS)": "中欧 (DOS)",
    "Central European Alphabet (ISO)": "中欧字母 (ISO)",
    "Central European Alphabet (Windows)": "中欧字母 (Windows)",
    "Chinese Simplified(GB2312)": "简体中文(GB2312)",
    "Chinese Simplified(HZ)": "简体中文(HZ)",
    "Chinese Traditional(Big5)": "繁体中文(Big5)",
    "Cyrillic Alphabet (DOS)": "西里尔字母 (DOS)",
    "Cyrillic Alphabet (ISO)": "西里尔字母 (ISO)",
    "Cyrillic Alphabet (KOI8-R)": "西里尔字母 (KOI8-R)",
    "Cyrillic Alphabet (Windows)": "西里尔字母 (Windows)",
    "Disable A&nimations": "禁止动画(&N)",
    "Disable Download &Flash": "禁止下载 Flash(&F)",
    "Greek Alphabet (ISO)": "希腊字母 (ISO)",
    "Greek Alphabet (Windows)": "希腊字母 (Windows)",
    "Hebrew Alphabet (ISO)": "希伯来字母 (ISO)",
    "Hebrew Alphabet (Windows)": "希伯来字母 (Windows)",
    "Japanese(Auto Select)": "日语(自动选择)",
    "Japanese(EUC)": "日语(EUC)",
    "Japanese(Shift-JIS)": "日语(Shift-JIS)",
    "Korean (Auto Select) ": "韩语 (自动选择) ",
    "Korean (EUC)": "韩语 (EUC)",
    "Korean (ISO)": "韩语 (ISO)",
    "Latin 3 Alphabet (ISO)": "拉丁字母 3 (ISO)",
    "More": "其他",
    "Open in Internet &Explorer": "在 Internet Explorer 中打开(&E)",
    "Synchroni&ze": "同步(&Z)",
    "Thai (Windows)": "泰语 (Windows)",
    "Turkish Alphabet": "土耳其字母",
    "Universal Alphabet": "Unicode",
    "Universal Alphabet (Big-Endian)": "Unicode (Big-Endian)",
    "Universal Alphabet (UTF-7)": "Unicode (UTF-7)",
    "Universal Alphabet (UTF-8)": "Unicode (UTF-8)",
    "User Defined": "用户定义",
    "Vietnamese Alphabet (Windows)": "越南字母 (Windows)",
    "View Sour&ce": "查看源文件(&C)",
    "Western Alphabet": "西欧字母",
    "Western Alphabet (ISO)": "西欧字母 (ISO)",
    "Western European": "西欧",
})

# the link list
DIALOG_SECTIONS["IDD_LINK_LIST"] = "DialogLinkList"
TRANSLATIONS.update({
    "&Link List...": "链接列表(&L)...",
    "&Link List...\\tAlt+L": "链接列表(&L)...\\tAlt+L",
    "All": "全部",
    "Cut": "剪切",
    "Even": "偶数",
    "Odd": "奇数",
    "Link List": "链接列表",
    "Link List - Current/Total: ": "链接列表 - 当前/总数: ",
})


# mail and editor hand-off
TRANSLATIONS.update({
    "Sen&d": "发送(&D)",
    "&Page by Email...": "通过电子邮件发送网页(&P)...",
    "&Link by Email...": "通过电子邮件发送链接(&L)...",
    "Fail to run email client.": "无法运行电子邮件程序。",
    "Fail to send the page by e-mail.": "无法通过电子邮件发送网页。",
    "The page's file name is too long to send by e-mail.": "网页的文件名太长，无法通过电子邮件发送。",
    "Fail to write the page's file to send by e-mail.": "无法写入要通过电子邮件发送的网页文件。",
})

# the History page
TRANSLATIONS.update({
    " Weeks ago": " 周前",
    "Today": "今天",
    "Last Week": "上周",
    "My Computer": "我的电脑",
})

# the Folder page

# the monitor window
TRANSLATIONS.update({
    "Monitor": "监视窗",
})
# A window of an icon and a number: nothing in it to translate.
UNTRANSLATED_DIALOGS = {"IDD_MONITOR"}

# clean-up and default browser
DIALOG_SECTIONS["IDD_CLEAN_ALL"] = "DialogCleanAll"
TRANSLATIONS.update({
    "Clean &Cookies": "清除 Cookies(&C)",
    "Clean &History": "清除历史记录(&H)",
    "Clean C&ache": "清除缓存(&A)",
    "Clean &Typed Address": "清除输入的地址(&T)",
    "Clean Typed &Search Keyword": "清除输入的搜索关键字(&S)",
    "Clean &Undo Close": "清除撤消关闭列表(&U)",
    "Clean System A&ll Data...": "清除系统全部数据(&L)...",
    "Clean All": "全部清除",
    "Select Clean Item": "选择清除项目",
    "Cookies": "Cookies",
    "Cache": "缓存",
    "Saved Form Data": "保存的表单数据",
    "Typed Address": "输入的地址",
    "Typed Search Keyword": "输入的搜索关键字",
    "Do you want to set Korvalo as the default Web Browser?\\n\\nYes, to set Korvalo as default Browser. \\nNo, to back to original setting.":
        "是否将 Korvalo 设为默认浏览器？\\n\\n是，将 Korvalo 设为默认浏览器。\\n否，恢复原来的设置。",
    "Some of the registry settings of the default Web browser could not be written.": "默认浏览器的部分注册表设置无法写入。",
    "Fail to delete the typed addresses.": "无法删除输入的地址。",
})

def read_ids():
    ids = dict(SYSTEM_IDS)
    for line in open(HEADER, encoding="ascii"):
        m = re.match(r"\s*#define\s+(\w+)\s+(0x[0-9A-Fa-f]+|\d+)", line)
        if m:
            ids[m.group(1)] = int(m.group(2), 0)
    return ids


def rc_string(text):
    """The body of an rc string literal, "" kept as one quote."""
    return text.replace('""', '"')


STRING_RE = r'"((?:[^"]|"")*)"'


def parse_rc(ids):
    lines = open(RC, encoding="ascii").read().splitlines()
    strings, dialogs, menus = [], [], []
    i = 0

    def value(token):
        token = token.strip()
        return ids[token] if token in ids else int(token, 0)

    while i < len(lines):
        line = lines[i].strip()
        if line == "STRINGTABLE":
            i += 2  # BEGIN
            while lines[i].strip() != "END":
                m = re.match(r"\s*(\w+)\s+" + STRING_RE, lines[i])
                if m:
                    strings.append((value(m.group(1)), rc_string(m.group(2))))
                i += 1
        m = re.match(r"(\w+)\s+DIALOGEX\b", line)
        if m:
            name, caption, controls = m.group(1), None, []
            i += 1
            while lines[i].strip() != "BEGIN":
                c = re.match(r"CAPTION\s+" + STRING_RE, lines[i].strip())
                if c:
                    caption = rc_string(c.group(1))
                i += 1
            i += 1
            while lines[i].strip() != "END":
                c = re.match(r"\s*\w+\s+" + STRING_RE + r"\s*,\s*([\w-]+)\s*,", lines[i])
                if c and c.group(1):
                    controls.append((value(c.group(2)), c.group(2), rc_string(c.group(1))))
                else:
                    c = re.match(r"\s*(?:COMBOBOX|EDITTEXT)\s+(\w+)\s*,", lines[i])
                    if c:
                        controls.append((value(c.group(1)), c.group(1), None))
                i += 1
            dialogs.append((name, caption, controls))
        m = re.match(r"(\w+)\s+MENU\b", line)
        if m:
            name = m.group(1)
            i += 1
            root = []
            stack = [root]
            while True:
                text = lines[i].strip()
                if text == "BEGIN":
                    stack.append(stack[-1][-1]["children"] if len(stack) > 1 else root)
                elif text == "END":
                    stack.pop()
                    if len(stack) == 1:
                        break
                else:
                    p = re.match(r"POPUP\s+" + STRING_RE, text)
                    s = re.match(r"MENUITEM\s+SEPARATOR", text)
                    c = re.match(r"MENUITEM\s+" + STRING_RE + r"\s*,\s*(\w+)", text)
                    if p:
                        stack[-1].append({"popup": True, "text": rc_string(p.group(1)), "children": []})
                    elif s:
                        stack[-1].append({"separator": True})
                    elif c:
                        stack[-1].append({"text": rc_string(c.group(1)), "id": value(c.group(2))})
                i += 1
            menus.append((name, root))
        i += 1
    return strings, dialogs, menus


def menu_entries(items, path, out):
    for pos, item in enumerate(items):
        if item.get("separator"):
            continue
        if item.get("popup"):
            key = "".join("X%d" % p for p in path + [pos])
            out.append((key, item["text"]))
            menu_entries(item["children"], path + [pos], out)
        else:
            out.append((str(item["id"]), item["text"]))


def sections(ids):
    strings, dialogs, menus = parse_rc(ids)
    result = [("Information", [("Language", None)])]
    table, seen = [], set()
    for nid, text in strings:
        if nid not in seen:
            seen.add(nid)
            table.append((str(nid), text))
    result.append(("StringTable", sorted(table, key=lambda kv: int(kv[0]))))
    general = {}
    for name, caption, controls in dialogs:
        if name in UNTRANSLATED_DIALOGS:
            continue
        section = DIALOG_SECTIONS[name]
        keys = [("Caption", caption)] if caption else []
        for nid, symbol, text in controls:
            combo = COMBO_ITEMS.get((section, symbol))
            if combo:
                keys.append((str(nid), combo))
            elif text and 0 <= nid <= 9:
                general.setdefault(nid, text.replace("&", ""))
            elif text and nid >= 10:
                keys.append((str(nid), text))
        result.append((section, keys))
    result.insert(2, ("StringGeneral", [(str(k), general[k]) for k in sorted(general)]))
    for name, root in menus:
        section, first_popup = MENU_SECTIONS[name]
        out = []
        menu_entries(root[0]["children"] if first_popup else root, [], out)
        unique, seen = [], set()
        for key, text in out:
            if key not in seen:
                seen.add(key)
                unique.append((key, text))
        result.append((section, unique))
    return result


def translate(text, missing):
    if isinstance(text, list):
        return "\\n" + "\\n".join(translate(t, missing) for t in text)
    if text in TRANSLATIONS:
        return TRANSLATIONS[text]
    missing.add(text)
    return text


def main():
    missing = set()
    lines = []
    for section, keys in sections(read_ids()):
        lines.append("[%s]" % section)
        for key, text in keys:
            value = "简体中文" if text is None else translate(text, missing)
            lines.append("%s=%s" % (key, value))
    if missing:
        for text in sorted(missing):
            print("no translation: %r" % text, file=sys.stderr)
        return 1
    if "--check" in sys.argv:
        return 0
    os.makedirs(os.path.dirname(OUT), exist_ok=True)
    with open(OUT, "wb") as f:
        f.write(("\r\n".join(lines) + "\r\n").encode("gbk"))
    print(OUT)
    return 0


if __name__ == "__main__":
    sys.exit(main())
