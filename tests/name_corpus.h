#pragma once
// Names as links carry them, per group (films, software, music, people,
// single characters), each written in UTF-8 and mixed with ASCII the way
// file names are. Each name goes into every charset that can hold it, by
// the platform's own converter: the corpus holds no charset's bytes.

#include <string>
#include <string_view>
#include <vector>

#include "reading/charsets.h"

namespace tarvik::corpus {

struct Group {
  std::string_view name;
  // The country-code domain of the country whose language the names are in
  // ("cn"), or empty.
  std::string_view country;
  std::vector<std::string_view> names;
  // Charsets made for another language, which hold these names only by
  // chance, among their rarer characters (Chinese in EUC-KR's Hanja, signs
  // of Latin-1 in its rows of symbols): measured, not required to read.
  std::vector<reading::Charset> foreign = {};
};

inline const std::vector<Group>& Groups() {
  static const std::vector<Group> groups = {
      {"Simplified Chinese: films",
       "cn",
       {"千与千寻", "让子弹飞", "流浪地球", "霸王别姬", "大话西游", "无间道", "卧虎藏龙", "战狼2",
        "你好，李焕英", "我不是药神", "唐人街探案3", "红高粱", "阳光灿烂的日子", "功夫", "英雄",
        "长津湖之水门桥"},
       {reading::Charset::EucJp, reading::Charset::EucKr}},
      {"Simplified Chinese: software",
       "cn",
       {"迅雷极速版", "腾讯QQ", "微信", "搜狗输入法", "金山毒霸", "暴风影音", "百度网盘",
        "360安全卫士", "酷狗音乐", "网易云音乐", "驱动精灵", "鲁大师", "格式工厂", "压缩包"},
       {reading::Charset::EucJp, reading::Charset::EucKr}},
      {"Simplified Chinese: music",
       "cn",
       {"周杰伦-稻香", "七里香", "晴天", "王菲-红豆", "邓丽君-月亮代表我的心", "陈奕迅-十年",
        "孙燕姿-遇见", "林俊杰-江南", "五月天-倔强", "刀郎-2002年的第一场雪"},
       {reading::Charset::EucJp, reading::Charset::EucKr}},
      {"Simplified Chinese: people",
       "cn",
       {"张伟", "王芳", "李娜", "刘洋", "陈静", "杨帆", "赵磊", "黄敏", "周杰", "吴刚", "欧阳娜娜"},
       {reading::Charset::EucJp, reading::Charset::EucKr}},
      {"Simplified Chinese: one character",
       "cn",
       {"爱", "梦", "风", "雪", "花", "龙", "心", "家", "春", "夜", "书", "图", "歌", "乐"},
       {reading::Charset::EucJp, reading::Charset::EucKr}},
      {"Traditional Chinese: films",
       "tw",
       {"千與千尋", "臥虎藏龍", "無間道", "霸王別姬", "電影", "悲情城市", "海角七號",
        "那些年，我們一起追的女孩", "少年吔，安啦", "英雄本色"},
       {reading::Charset::EucJp, reading::Charset::EucKr}},
      {"Traditional Chinese: software and music",
       "tw",
       {"軟體下載", "遊戲", "聲音", "鄧麗君-月亮代表我的心", "周杰倫-稻香", "五月天-倔強",
        "陳奕迅-十年", "張學友-吻別", "劉德華-忘情水", "蘇打綠"},
       {reading::Charset::EucJp, reading::Charset::EucKr}},
      {"Traditional Chinese: people",
       "tw",
       {"張學友", "劉德華", "陳綺貞", "蔡依林", "林志玲", "郭富城", "黎明", "梁朝偉"},
       {reading::Charset::EucJp, reading::Charset::EucKr}},
      {"Traditional Chinese: one character",
       "tw",
       {"聲", "龍", "愛", "夢", "風", "雪", "書", "圖", "歌", "樂", "單", "體"},
       {reading::Charset::EucJp, reading::Charset::EucKr}},
      {"Japanese: films and music",
       "jp",
       {"千と千尋の神隠し", "となりのトトロ", "もののけ姫", "君の名は。", "天気の子", "進撃の巨人",
        "鬼滅の刃", "ワンピース", "ドラゴンボール", "宇多田ヒカル-First Love", "米津玄師-Lemon",
        "初音ミク"},
       {reading::Charset::EucKr}},
      {"Japanese: software and people",
       "jp",
       {"ソフト", "秀丸エディタ", "一太郎", "山田太郎", "佐藤花子", "鈴木一郎", "東京", "大阪",
        "新しいフォルダー"},
       {reading::Charset::EucKr}},
      {"Japanese: one character",
       "jp",
       {"猫", "桜", "空", "夢", "愛", "の", "ア"},
       {reading::Charset::EucKr}},
      {"Korean: films and music",
       "kr",
       {"기생충", "올드보이", "부산행", "괴물", "살인의 추억", "아가씨", "방탄소년단-봄날",
        "아이유-좋은날", "빅뱅-거짓말", "소녀시대"}},
      {"Korean: software and people",
       "kr",
       {"카카오톡", "알집", "한글", "곰플레이어", "김민수", "이지은", "박서준", "최민식"}},
      {"Korean: one character", "kr", {"꿈", "책", "봄", "별", "집", "빛"}},
      {"Latin, Greek, Cyrillic",
       "",
       {"café", "résumé", "Müller", "Ærø", "São Paulo", "naïve", "Beyoncé", "Mötley Crüe",
        "Sigur Rós", "Björk", "Dvořák", "Łódź", "Ελληνικά", "Привет", "Straße"},
       // EUC-JP holds their accented letters in JIS X 0212, which Windows
       // (code page 20932) writes in a form of its own, with trail bytes
       // below 0x80.
       {reading::Charset::EucJp}},
      {"Latin-1 signs and short accented words",
       "",
       {"µTorrent", "100°C", "né", "été", "Ça va", "año", "© 2024", "½", "24×7", "x²", "Ø"},
       {reading::Charset::Gbk, reading::Charset::Big5, reading::Charset::ShiftJis,
        reading::Charset::EucJp, reading::Charset::EucKr}},
  };
  return groups;
}

// How the names of a group are mixed with ASCII: "%" stands for the name.
inline constexpr std::string_view kTemplates[] = {
    "%.mkv", "[HD]%.1080p.mp4", "%-v2.rar", "01.%.mp3", "% (2024).avi", "%", "%_setup.exe",
};

// The charsets a name is written in, UTF-8 first.
inline constexpr reading::Charset kWritten[] = {
    reading::Charset::Utf8,     reading::Charset::Gbk,   reading::Charset::Big5,
    reading::Charset::ShiftJis, reading::Charset::EucJp, reading::Charset::EucKr,
};

inline std::string Fill(std::string_view pattern, std::string_view name) {
  std::string filled;
  for (const char c : pattern) {
    if (c == '%') {
      filled += name;
    } else {
      filled += c;
    }
  }
  return filled;
}

// The address that names `file` (already in its charset) on a host in the
// top-level domain `domain`.
inline std::string AddressOf(std::string_view file, std::string_view domain = "com") {
  return "http://dl.example." + std::string(domain) + "/files/" + std::string(file);
}

}  // namespace tarvik::corpus
