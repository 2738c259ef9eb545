// The rules by which a page goes to the mail system or an HTML editor: the
// name a page is sent under, the mailto address of a link, the split of a
// registered command and where the page's address goes in it.
#pragma once

#include "base/CString.h"

#include <functional>

// The name a page is sent under. A "file:" address is a local page: the path
// after "file:///" with "\" for "/", and bLocal TRUE. Otherwise the page's
// location name (its title). A name that is itself an address ("file:",
// "http:") becomes its last part, without a final "/", with "_" for ":".
CString MailPageName(const CString& strUrl, const CString& strLocationName, BOOL& bLocal);

// The address up to and including its last "/".
CString MailPageBase(const CString& strUrl);

// The first line of a web page's mailed copy: a BASE element that makes its
// relative links work; a quote in the address is written "%22".
CString MailBaseLine(const CString& strUrl);

// The file a web page is mailed as: folder + a safe file name made of the
// page name + ".html". Empty when the path would not fit the 255 characters
// the mail call takes.
CString MailPagePath(const CString& strFolder, const CString& strName);
const int kMaxMailPath = 255;

// Every byte but letters, digits and "-._~" as "%XX", so that a title or an
// address stays one field of a mailto address and one command argument.
CString MailtoEncode(const CString& text);

// "mailto:?subject=" + subject + "&body=" + body, both encoded.
CString MailtoLinkAddress(const CString& strSubject, const CString& strBody);

// A registered command split into program and arguments: quoted program
// (from the first double quote to the next), else the text up to the first
// blank. bQuotedOnlyAtStart takes the quoted form only when the text begins
// with the quote.
void SplitCommand(const CString& strCommand, CString& strProgram, CString& strArguments,
                  BOOL bQuotedOnlyAtStart = FALSE);

// The arguments of a mailto handler with the address in them: in place of
// the first "%1"; without arguments the address alone; without "%1" the
// address before the registered arguments.
CString MailtoArguments(const CString& strArguments, const CString& strMailto);

// What an HTML editor is given for a page (without the quotes): the address
// cut at its last "#" (not in first place); a local page its path ("\" for
// "/", blanks for "%20"); a web page its file in the cache (findCache) unless
// the editor is one that loads addresses itself, or the cache lacks it.
CString HtmlEditorTarget(const CString& strProgram, CString strUrl,
                         const std::function<BOOL(const CString&, CString&)>& findCache);
