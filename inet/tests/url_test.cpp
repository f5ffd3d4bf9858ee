// URL splitting, KvUrl parsing/composition and the URL encoders.
#include <gtest/gtest.h>

#include <string>

#include "base/platform/Archive.h"
#include "inet/url/KvUrl.h"
#include "inet/url/KvUrlCode.h"
#include "inet/url/TqParseURL.h"
#include "inet/web/KvMime.h"

namespace {

struct Split {
    int ok = 0;
    unsigned long scheme = 99;
    CString prefix, host, path;
    unsigned short port = 9;
};

Split Parse(const char* url) {
    Split s;
    s.ok = TqParseURL(url, s.scheme, s.prefix, s.host, s.path, s.port);
    return s;
}

TEST(TqParseURL, SchemeTableIsExactAndHasNoHttps) {
    EXPECT_FALSE(Parse("https://example.com/").ok);
    EXPECT_FALSE(Parse("HTTP://example.com/").ok);
    EXPECT_FALSE(Parse(nullptr).ok);
    EXPECT_FALSE(Parse("   ").ok);
    Split s = Parse("shttp://example.com/");
    ASSERT_TRUE(s.ok);
    EXPECT_EQ(2u, s.scheme);
    EXPECT_STREQ("shttp://", s.prefix);
    EXPECT_EQ(1u, Parse("  ftp://h/").scheme);  // leading blanks skipped
}

TEST(TqParseURL, HostPortAndPath) {
    Split s = Parse("http://example.com:8080/a");
    ASSERT_TRUE(s.ok);
    EXPECT_STREQ("example.com", s.host);
    EXPECT_EQ(8080, s.port);
    EXPECT_STREQ("/a", s.path);

    s = Parse("http://example.com");
    ASSERT_TRUE(s.ok);
    EXPECT_STREQ("example.com", s.host);
    EXPECT_EQ(0, s.port);
    EXPECT_STREQ("", s.path);

    s = Parse("http://user@example.com/x");
    EXPECT_STREQ("user@example.com", s.host);  // the user part stays in the host
}

TEST(TqParseURL, PortIsNeverTakenFromUserPartAndMustFit) {
    // "user:pass@host" names host, not a host "user" on port 0.
    Split s = Parse("http://user:pass@example.com/");
    ASSERT_TRUE(s.ok);
    EXPECT_STREQ("user:pass@example.com", s.host);
    EXPECT_EQ(0, s.port);

    s = Parse("http://[::1]:81/");
    EXPECT_STREQ("[::1]", s.host);
    EXPECT_EQ(81, s.port);
    s = Parse("http://[::1]/");
    EXPECT_STREQ("[::1]", s.host);
    EXPECT_EQ(0, s.port);

    EXPECT_FALSE(Parse("http://h:65536/").ok);
    EXPECT_FALSE(Parse("http://h:99999999999999999999/").ok);
    EXPECT_FALSE(Parse("http://h:-1/").ok);
    EXPECT_FALSE(Parse("http://::1/").ok);  // ambiguous without brackets
    EXPECT_EQ(65535, Parse("http://h:65535/").port);
    EXPECT_EQ(0, Parse("http://h:/").port);
}

TEST(TqParseURL, FileUrlTakesTheDriveAsHost) {
    Split s = Parse("file://C|/dir/a.htm");
    ASSERT_TRUE(s.ok);
    EXPECT_EQ(4u, s.scheme);
    EXPECT_STREQ("C|", s.host);
    EXPECT_STREQ("/dir/a.htm", s.path);
    s = Parse("file:///home/a.htm");
    EXPECT_STREQ("", s.host);
    EXPECT_STREQ("/home/a.htm", s.path);
}

TEST(KvUrl, DirectoriesFilesQueriesAndAnchors) {
    KvUrl dir("http://example.com/docs/");
    ASSERT_TRUE(dir.IsValid());
    EXPECT_STREQ("/docs/", dir.m_strPath);
    EXPECT_TRUE(dir.IsHTML());
    EXPECT_STREQ("text/html", dir.m_strContentType);
    EXPECT_STREQ("index.htm", dir.GetFileName(0, 0));
    EXPECT_STREQ("", dir.GetFileName(1, 0));

    KvUrl noDot("http://example.com/docs");
    EXPECT_STREQ("/docs/", noDot.m_strPath);
    EXPECT_TRUE(noDot.IsHTML());

    KvUrl home("http://example.com");
    EXPECT_STREQ("/", home.m_strPath);
    EXPECT_STREQ("http://example.com/", home.GetUrl());

    KvUrl page("http://example.com:8080/docs/page.html#top");
    EXPECT_STREQ("/docs/", page.m_strPath);
    EXPECT_STREQ("page", page.m_strFile);
    EXPECT_STREQ("html", page.m_strExt);
    EXPECT_STREQ("top", page.m_strAnchor);
    EXPECT_STREQ("http://example.com:8080/docs/page.html#top", page.GetUrl(1));
    EXPECT_STREQ("http://example.com:8080/docs/page.html", page.GetUrl(0));
    EXPECT_STREQ("http://example.com", page.GetHomePage(0));
    EXPECT_STREQ("http://example.com:8080/docs/", page.GetLongPath(1));

    KvUrl cgi("http://example.com/cgi/find.php?q=a+b&x=1");
    EXPECT_TRUE(cgi.IsCGI());
    EXPECT_STREQ("q=a+b&x=1", cgi.m_strQuery);
    EXPECT_STREQ("/cgi/find.php?q=a+b&x=1", cgi.GetObjectA(nullptr));
    EXPECT_STREQ("http://example.com/cgi/find.php?q=a+b&x=1", cgi.GetUrl());

    KvUrl dot("http://example.com/a.");
    EXPECT_STREQ("a.", dot.m_strFile);  // the final dot is kept
    EXPECT_STREQ("http://example.com/a.", dot.GetUrl());

    KvUrl dirQuery("http://example.com/list/?page=2");
    EXPECT_TRUE(dirQuery.IsCGI());  // a query keeps type 5 even on a directory
    EXPECT_STREQ("/list/", dirQuery.m_strPath);
    EXPECT_STREQ("/list/default.htm", dirQuery.GetObjectA("default.htm"));
}

TEST(KvUrl, FileTypeFollowsTheMimeTable) {
    KvMime::GetInstance()->SetMimeFile(KV_SOURCE_DIR "/data/mime.types");
    struct Case {
        const char* url;
        int type;
        const char* contentType;
    } cases[] = {
        {"http://h/docs/page.html", KvUrl::typeHTML, "text/html"},
        {"http://h/Page.HTM", KvUrl::typeHTML, "text/html"},
        {"http://h/notes.txt", KvUrl::typeText, "text/plain"},
        {"http://h/a.jpg", KvUrl::typeJPEG, "image/jpeg"},
        {"http://h/a.gif", KvUrl::typeGIF, "image/gif"},
        {"http://h/a.png", KvUrl::typeImage, "image/png"},
        {"http://h/a.mp3", KvUrl::typeAudio, "audio/mpeg"},
        {"http://h/a.mp4", KvUrl::typeVideo, "video/mp4"},
        {"http://h/a.zip", KvUrl::typeNone, "application/zip"},
        {"http://h/a.unknownext", KvUrl::typeNone, ""},
        {"http://h/a.gif?x=1", KvUrl::typeCGI, ""},  // a query wins over the extension
    };
    for (const Case& c : cases) {
        KvUrl url(c.url);
        EXPECT_EQ(c.type, url.m_nFileType) << c.url;
        EXPECT_STREQ(c.contentType, url.m_strContentType) << c.url;
    }
    EXPECT_TRUE(KvUrl("http://h/a.jpg").IsIMAGE());
    KvUrl local;
    ASSERT_TRUE(local.SetAsLocalUrl("/srv/a.gif"));
    EXPECT_TRUE(local.IsGIF());
}

TEST(KvUrl, InvalidTextsLeaveTheUrlInvalid) {
    KvUrl url;
    EXPECT_FALSE(url.SetUrl(""));
    EXPECT_FALSE(url.SetUrl(nullptr));
    EXPECT_FALSE(url.SetUrl("https://example.com/"));
    EXPECT_FALSE(url.IsValid());
    EXPECT_STREQ("", url.m_strHost);
    // Relative without a base: the text is a bare path.
    ASSERT_TRUE(url.SetUrl("a/b.htm"));
    EXPECT_STREQ("a/", url.m_strPath);
    EXPECT_STREQ("b", url.m_strFile);
    EXPECT_EQ(0, url.m_nScheme);
}

TEST(KvUrl, RelativeReferencesResolveAgainstTheBase) {
    KvUrl url;
    ASSERT_TRUE(url.SetBasePath("http://example.com/x/y/index.htm"));
    EXPECT_STREQ("http://example.com/x/y/", url.GetBasePath());

    ASSERT_TRUE(url.SetUrl("../img/a.gif"));
    EXPECT_STREQ("example.com", url.m_strHost);
    EXPECT_STREQ("/x/img/", url.m_strPath);
    EXPECT_STREQ("a", url.m_strFile);

    url.SetUrl("./b.htm");
    EXPECT_STREQ("http://example.com/x/y/b.htm", url.GetUrl());
    url.SetUrl("c.htm");
    EXPECT_STREQ("http://example.com/x/y/c.htm", url.GetUrl());
    url.SetUrl("/top.htm");
    EXPECT_STREQ("http://example.com/top.htm", url.GetUrl());
    // Climbing past the top stays at the top.
    url.SetUrl("../../../../../z.htm");
    EXPECT_STREQ("http://example.com/z.htm", url.GetUrl());
    // Absolute texts ignore the base; the base survives SetUrl and Empty.
    url.SetUrl("ftp://other.org/f.txt");
    EXPECT_TRUE(url.IsFTP());
    url.Empty();
    EXPECT_STREQ("http://example.com/x/y/", url.GetBasePath());
    url.EmptyBasePath();
    EXPECT_STREQ("", url.GetBasePath());
}

TEST(KvUrl, BaseKeepsItsPort) {
    KvUrl url;
    ASSERT_TRUE(url.SetBasePath("http://example.com:8080/x/"));
    url.SetUrl("a.htm");
    EXPECT_EQ(8080, url.m_nPort);
    EXPECT_STREQ("http://example.com:8080/x/a.htm", url.GetUrl());
}

TEST(KvUrl, RelativeUrlBetweenPagesOfOneSite) {
    KvUrl from("http://example.com/a/b/page.htm");
    EXPECT_STREQ("c/x.htm", from.GetRelativeUrl(KvUrl("http://example.com/a/b/c/x.htm")));
    EXPECT_STREQ("../../d/x.htm#s", from.GetRelativeUrl(KvUrl("http://example.com/d/x.htm#s")));
    EXPECT_STREQ("../../d/x.htm", from.GetRelativeUrl(KvUrl("http://example.com/d/x.htm#s"), 0));
    EXPECT_STREQ("../e/x.htm", from.GetRelativeUrl(KvUrl("http://example.com/a/e/x.htm")));
    EXPECT_STREQ("../../x.htm", from.GetRelativeUrl(KvUrl("http://example.com/x.htm")));
    EXPECT_STREQ("http://other.com/x.htm", from.GetRelativeUrl(KvUrl("http://other.com/x.htm")));
    EXPECT_STREQ("find.php?q=1", from.GetRelativeUrl(KvUrl("http://EXAMPLE.com/a/b/find.php?q=1")));

    from.SetBasePath("http://example.com/a/");
    EXPECT_STREQ("../b2/y.htm", from.GetRelativeUrl("b2/y.htm"));
}

TEST(KvUrl, ComparisonAndCopies) {
    KvUrl a("http://Example.com/Docs/A.htm");
    KvUrl b("http://example.com/docs/a.htm");
    EXPECT_TRUE(a == b);
    EXPECT_TRUE(a.IsSameHome("http://EXAMPLE.COM/other/"));
    EXPECT_FALSE(a.IsSameHome("ftp://example.com/"));
    EXPECT_TRUE(a != KvUrl("http://example.com:81/docs/a.htm"));

    a.SetBasePath("http://example.com/base/");
    KvUrl c(a);
    EXPECT_TRUE(c == a);
    EXPECT_STREQ("http://example.com/base/", c.GetBasePath());
    EXPECT_EQ(a.m_strContentType, c.m_strContentType);
    EXPECT_EQ(80, c.GetDefaultPort());
}

TEST(KvUrl, TextConversionBelongsToEachObject) {
    KvUrl a("http://a.example/x.htm");
    KvUrl b("http://b.example/y.htm");
    const char* ta = a;
    const char* tb = b;
    EXPECT_STREQ("http://a.example/x.htm", ta);  // b's conversion did not overwrite a's
    EXPECT_STREQ("http://b.example/y.htm", tb);

    std::string longPath = "http://h/" + std::string(5000, 'p') + ".htm";
    KvUrl big(longPath.c_str());
    EXPECT_EQ(longPath, std::string((const char*)big));  // never cut
}

TEST(KvUrl, LocalFileStaysBelowTheRoot) {
    EXPECT_STREQ("/srv/cache/docs/a.htm", KvUrl("http://h/docs/a.htm").GetLocalFile("/srv/cache"));
    EXPECT_STREQ("/srv/cache/docs/index.htm", KvUrl("http://h/docs/").GetLocalFile("/srv/cache/"));
    EXPECT_STREQ("/srv/cache/etc/passwd", KvUrl("http://h/../../etc/passwd").GetLocalFile("/srv/cache"));
    EXPECT_STREQ("/srv/cache/etc.pw",
                 KvUrl("http://h/x/..\\..\\..\\etc.pw").GetLocalFile("/srv/cache"));
    EXPECT_STREQ("/srv/cache/", KvUrl("http://h/a/..").GetLocalFile("/srv/cache"));
    EXPECT_STREQ("/srv/cache/a/...", KvUrl("http://h/a/...").GetLocalFile("/srv/cache"));
}

TEST(KvUrl, LocalUrls) {
    KvUrl url;
    ASSERT_TRUE(url.SetAsLocalUrl("C:\\dir\\sub\\page.htm"));
    EXPECT_TRUE(url.IsLocal());
    EXPECT_STREQ("C|", url.m_strHost);
    EXPECT_STREQ("/dir/sub/", url.m_strPath);
    EXPECT_STREQ("page", url.m_strFile);
    EXPECT_STREQ("htm", url.m_strExt);
    EXPECT_STREQ("file://C|/dir/sub/page.htm", url.GetUrl());
    EXPECT_STREQ("C:/dir/sub/page.htm", url.GetLocalFile(nullptr));

    ASSERT_TRUE(url.SetAsLocalUrl("/home/me/notes.txt"));
    EXPECT_STREQ("", url.m_strHost);
    EXPECT_STREQ("/home/me/notes.txt", url.GetLocalFile(nullptr));

    // Invalid specifications leave the URL as it was.
    EXPECT_FALSE(url.SetAsLocalUrl("relative.txt"));
    EXPECT_FALSE(url.SetAsLocalUrl("C:\\a<b\\x.htm"));
    EXPECT_FALSE(url.SetAsLocalUrl("/dir/na|me.htm"));
    EXPECT_STREQ("notes", url.m_strFile);

    KvUrl parsed("file://C|\\dir\\a.htm");
    EXPECT_STREQ("/dir/", parsed.m_strPath);  // backslashes of file URLs become "/"
}

TEST(KvUrl, ArchiveRoundTripAndDamagedArchive) {
    KvUrl url("http://example.com:8080/cgi/find.php?q=1");
    url.SetBasePath("http://example.com/base/");
    CArchive out(CArchive::store);
    url.Serialize(out);

    CArchive in(CArchive::load, out.GetBytes());
    KvUrl copy;
    copy.Serialize(in);
    EXPECT_FALSE(in.IsFailed());
    EXPECT_TRUE(copy.IsValid());
    EXPECT_TRUE(copy == url);
    EXPECT_TRUE(copy.IsCGI());
    EXPECT_STREQ("http://example.com/base/", copy.GetBasePath());

    std::vector<unsigned char> cut(out.GetBytes().begin(), out.GetBytes().end() - 3);
    CArchive damaged(CArchive::load, cut);
    KvUrl broken;
    broken.Serialize(damaged);
    EXPECT_FALSE(broken.IsValid());
}

TEST(KvUrl, HostileTextsParseWithoutHarm) {
    KvUrl url;
    url.SetBasePath("http://h/a/");
    std::string dots;
    for (int i = 0; i < 100000; ++i) dots += "../";
    EXPECT_TRUE(url.SetUrl((dots + "x.htm").c_str()));  // linear, stays at the top
    EXPECT_STREQ("/", url.m_strPath);
    const char* odd[] = {"?", "#", ".", "/.", "http://", "http://:", "http://h:/?#.",
                         "file://|", "file://", "http://h/#.?", "..", "./", ":::", "a:b:c"};
    for (const char* text : odd) {
        url.SetUrl(text);
        (void)url.GetUrl();
        (void)url.GetLocalFile("/r");
    }
}

TEST(UrlCode, EncodersKeepWordCharacters) {
    CString s("a b_c+d/\xE9");
    ASSERT_TRUE(UrlEncode(&s));
    EXPECT_STREQ("a%20b_c%2Bd%2F%E9", s);
    s = "a b+c";
    ASSERT_TRUE(RawUrlEncode(&s));
    EXPECT_STREQ("a+b%2Bc", s);  // a literal "+" survives RawUrlDecode
    ASSERT_TRUE(RawUrlDecode(&s));
    EXPECT_STREQ("a b+c", s);
    s = "";
    EXPECT_FALSE(UrlEncode(&s));
    EXPECT_FALSE(UrlDecode(&s));
    EXPECT_FALSE(UrlEncode(nullptr));
}

TEST(UrlCode, DecodersLeaveShortEscapesAlone) {
    CString s("a+b%41%2b");
    ASSERT_TRUE(UrlDecode(&s));
    EXPECT_STREQ("a+bA+", s);  // "+" stays for UrlDecode
    s = "100%";
    UrlDecode(&s);
    EXPECT_STREQ("100%", s);
    s = "x%4";
    RawUrlDecode(&s);
    EXPECT_STREQ("x%4", s);
    s = "%41";
    RawUrlDecode(&s);
    EXPECT_STREQ("A", s);
}

TEST(UrlCode, HostPortAndValidators) {
    CsString host;
    int port = -1;
    BreakHostPort("", host, port);
    EXPECT_STREQ("127.0.0.1", host);
    EXPECT_EQ(0, port);
    BreakHostPort("proxy.lan:", host, port);
    EXPECT_STREQ("proxy.lan", host);
    EXPECT_EQ(0, port);
    BreakHostPort("proxy.lan:8168", host, port);
    EXPECT_EQ(8168, port);
    BreakHostPort("h:99999999999999", host, port);
    EXPECT_EQ(0, port);
    BreakHostPort("[::1]:8168", host, port);  // an IPv6 address keeps its colons
    EXPECT_STREQ("::1", host);
    EXPECT_EQ(8168, port);

    EXPECT_TRUE(IsUrlValid("https://x"));
    EXPECT_TRUE(IsUrlValid("/local"));
    EXPECT_FALSE(IsUrlValid("www.example.com"));
    EXPECT_TRUE(IsDomainValid("example.com"));
    EXPECT_FALSE(IsDomainValid("localhost"));
    EXPECT_FALSE(IsDomainValid(""));
    EXPECT_TRUE(IsPasswordValid("xx Ab_1 yy"));
    EXPECT_TRUE(IsPasswordValid("a|b|"));
    EXPECT_FALSE(IsPasswordValid("ab c-d e"));
    EXPECT_FALSE(IsPasswordValid(nullptr));
    EXPECT_TRUE(IsEmailValid("anything"));
}

TEST(UrlCode, CleanUps) {
    EXPECT_STREQ("a_b_c", CleanupCgiParamName("a/b/c"));
    EXPECT_STREQ("http://x/", CleanupCgiParamUrl("  http://x/ \t"));
    EXPECT_STREQ("", GetUrlPathOnly("nofolder"));
    EXPECT_STREQ("http://x/a/", GetUrlPathOnly("http://x/a/b.htm"));
    CString text("  A sentence ");
    EnsureEndPoint(text);
    EXPECT_STREQ("A sentence.", text);
    EnsureEndPoint(text);
    EXPECT_STREQ("A sentence.", text);
    text = "   ";
    EnsureEndPoint(text);
    EXPECT_STREQ("", text);
}

}  // namespace
