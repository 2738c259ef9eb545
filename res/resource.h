// Resource ids of Korvalo.exe. Shared by the resource script and the code;
// several INI and language files store these numbers, so they never change.
#pragma once

// ---- the main frame: menu, icon and title string
#define IDR_MAINFRAME 128
#define IDR_MENU_TAB 140
#define IDR_MENU_TRAY 267

// ---- cursors
#define IDC_TAB_DRAG 204

// ---- icons
#define IDI_TRAY 249
#define IDI_SECURE 286
#define IDI_INSECURE 290

// ---- registry scripts ("REGISTRY" resources)
#define IDR_KORVALO 102
#define IDR_KORVALONSHANDLE 105

// ---- strings
#define IDS_KORVALONSHANDLE_DESC 103
#define IDS_SELECT_PATH 109
#define IDS_NOT_DROPPED_IMAGE 107
#define IDS_CONFIRM_EXIT_DOWNLOADING 120
#define IDS_CONFIRM_EXIT 133
#define IDS_IE_PROXY_NAME 61317
#define IDS_CONFIRM_EXIT_LOADING 61333
#define IDS_SPOOFING_URL 61349
#define IDS_SPOOFING_CONFIRM 61350
#define IDS_OPEN_FTP_URL_ERROR 61355
#define IDS_CONFIRM_CLOSE_LOCKED 61293
#define IDS_PASSWORD_INCORRECT 32893
// The status text when Filter.ini could not be replaced.
#define IDS_FILTER_SAVE_FAILED 61470
#define IDS_SETTINGS_SAVE_FAILED 61471
// The product name: names the instance semaphore and the window property.
#define IDS_APP_TITLE 57344

// ---- commands
#define ID_FILE_NEW_BLANK 32772
#define ID_FILE_NEW_CURRENT 32773
#define ID_FILE_CLOSE_ALL 32775
#define ID_FILE_CLOSE_WINDOW 32776
#define ID_VIEW_TAB_BAR 32792
#define ID_FILE_NEW_HOME 32852
#define ID_FILE_SAVE_PAGE_AS 32777
#define ID_FILE_SAVE_HTML 32798
#define ID_FILE_AUTO_SAVE 33025
#define ID_VIEW_GO_PREVIOUS_WINDOW 32934
#define ID_VIEW_GO_NEXT_WINDOW 32935
#define ID_TOOLS_OPEN_LINK 33225
#define ID_TOOLS_OPEN_LINK_FOREGROUND 33226
#define ID_TOOLS_OPEN_LINK_BACKGROUND 33227
// ---- the address box
#define ID_VIEW_ADDRESS_BAR 32781
#define ID_VIEW_SEARCH_BAR 32958
#define ID_ADDRESS_DROPDOWN 32848
#define ID_ADDRESS_FOCUS 32849
// ---- filter switches
#define ID_TOOLS_ADFILTER_POPUP 32820
#define ID_TOOLS_ADFILTER_CONTENT 33038
#define ID_TOOLS_ADFILTER_FLYING 33240
#define ID_TOOLS_ADFILTER_DIALOG 33242
#define ID_TOOLS_ADFILTER_ENABLE 61373
// ---- popup and dialog blocking
#define ID_TOOLS_ADFILTER_ADD_POPUP 32818
#define ID_TAB_SEND_POPUP_FILTER 32816
#define IDD_POPUP_CONFIRM 291
#define IDD_ADD_TO_POPUP 295
#define IDC_POPUP_URL 1048
#define IDC_POPUP_NOT_CONFIRM 1222
#define IDC_POPUP_CLOSE_PAGE 1222
#define IDC_POPUP_ADD_TO_LIST 1223
// The collector's line of a filtered address, before the address.
#define IDS_CONTENT_FILTER_OUTPUT 61273
// The framework's standard ids, spelled as its headers spell them so that
// both definitions agree.
#define ID_EDIT_COPY 0xE122
#define ID_VIEW_STATUS_BAR 0xE801
#define ID_APP_ABOUT 0xE140
#define ID_APP_EXIT 0xE141
#define ID_VIEW_TOOLBAR 0xE800

// ---- bars: View / Toolbars, the toolbar and skins
#define ID_VIEW_ADDRESS_BAR 32781
#define ID_VIEW_LINKS_BAR 32866
#define ID_VIEW_MENU_BAR 32869
#define ID_VIEW_SYSTEM_BAR 32870
#define ID_VIEW_FAVORITES_BAR 32953
#define ID_VIEW_SEARCH_BAR 32958
#define ID_VIEW_LOCK_TOOLBARS 33041
#define ID_VIEW_TOOLBAR_TEXT_LABEL 32893
#define ID_VIEW_CUSTOMIZE_TOOLBAR 32925
#define ID_VIEW_GO_BACK 32787
#define ID_VIEW_GO_FORWARD 32788
#define ID_TOOLS_SKIN_DEFAULT 33119
#define ID_TOOLS_SKIN_DISABLE_BACKGROUND 33137
// One item per skin folder: 3840 + i.
#define ID_TOOLS_SKIN_FIRST 3840
#define ID_TOOLS_SKIN_LAST 4095
#define IDS_BAND_LINKS 155
#define IDS_BAND_SEARCH 753
#define IDS_BAND_ADDRESS 757
#define IDS_BAND_FAVORITES 761
#define IDS_TOOLBAR_NEW 767
#define IDS_TOOLBAR_SEPARATOR 778
#define IDS_BAND_TOOLS 780
// The customize toolbar dialog.
#define IDD_CUSTOMIZE 170
#define IDC_CUSTOMIZE_CURRENT 1050
#define IDC_CUSTOMIZE_ADD 1051
#define IDC_CUSTOMIZE_REMOVE 1052
#define IDC_CUSTOMIZE_UP 1054
#define IDC_CUSTOMIZE_DOWN 1055
#define IDC_CUSTOMIZE_AVAILABLE 1056
#define IDC_CUSTOMIZE_COLOR_ICON 1114
#define IDC_CUSTOMIZE_TEXT 1115
#define IDC_CUSTOMIZE_ICON 1118

// ---- the input, password and refresh dialogs
#define IDD_INPUT 299
#define IDC_INPUT_PROMPT 1304
#define IDC_INPUT_TEXT 1305
#define IDC_INPUT_UP_URL 1314
#define IDC_INPUT_COPY_SELECTED 1315
#define IDD_PASSWORD 174
#define IDC_PASSWORD_REMEMBER 1085
#define IDC_PASSWORD 1086
#define IDD_REFRESH 188
#define IDC_REFRESH_SECONDS 1117
#define IDS_TEXT_FILE_FILTER 115
#define IDS_OPEN 61288
#define IDS_SAVE 61308
