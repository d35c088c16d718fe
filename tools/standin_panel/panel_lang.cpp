#include "panel_lang.hpp"

#include <stdexcept>

namespace lumox::standin {
namespace {

struct Translation {
    std::string_view key;
    std::string_view enUS;
    std::string_view ruRU;
    std::string_view zhCN;
    std::string_view zhTW;
};

// From Xboard resources/lang/en-US.json, ru-RU.json, zh-CN.json and zh-TW.json.
constexpr Translation kTranslations[] = {
    {"Incorrect email or password", "Incorrect email or password", "Неверная эл. почта или пароль", "邮箱或密码错误",
     "郵箱或密碼錯誤"},
    {"There are too many password errors, please try again after :minute minutes.",
     "There are too many password errors, please try again after :minute minutes.",
     "Слишком много ошибок пароля, попробуйте через :minute минут", "密码错误次数过多，请 :minute 分钟后再试",
     "密碼錯誤次數過多，請 :minute 分鐘後再試"},
    {"Email can not be empty", "Email can not be empty", "Эл. почта не может быть пустой", "邮箱不能为空",
     "郵箱不能為空"},
    {"Email format is incorrect", "Email format is incorrect", "Неверный формат эл. почты", "邮箱格式不正确",
     "郵箱格式不正確"},
    {"Password can not be empty", "Password can not be empty", "Пароль не может быть пустым", "密码不能为空",
     "密碼不能為空"},
    {"Password must be greater than 8 digits", "Password must be greater than 8 digits",
     "Пароль должен быть длиннее 8 символов", "密码必须大于 8 个字符", "密碼必須大於 8 個字符"},
    {"Ticket subject cannot be empty", "Ticket subject cannot be empty", "Тема тикета не может быть пустой",
     "工单主题不能为空", "工單主題不能為空"},
    {"Ticket level cannot be empty", "Ticket level cannot be empty", "Уровень тикета не может быть пустым",
     "工单等级不能为空", "工單等級不能為空"},
    {"Incorrect ticket level format", "Incorrect ticket level format", "Неверный формат уровня тикета",
     "工单等级参数有误", "工單等級參數有誤"},
    {"Message cannot be empty", "Message cannot be empty", "Сообщение не может быть пустым", "消息不能为空",
     "消息不能為空"},
    {"Ticket does not exist", "Ticket does not exist", "Тикет не существует", "工单不存在", "工單不存在"},
    {"Invalid parameter", "Invalid parameter", "Недопустимый параметр", "参数错误", "參數錯誤"},
    {"The ticket is closed and cannot be replied", "The ticket is closed and cannot be replied",
     "Тикет закрыт, ответ невозможен", "工单已关闭，无法回复", "工單已關閉，無法回復"},
    {"Please wait for the technical enginneer to reply", "Please wait for the technical enginneer to reply",
     "Ожидайте ответа технического специалиста", "请等待技术支持回复", "請等待技術支持回復"},
    {"Reset failed", "Reset failed", "Ошибка сброса", "重置失败", "重置失敗"},
};

}  // namespace

std::string requestLocale(const httplib::Request& request) {
    const std::string asked = request.get_header_value("content-language");
    return asked.empty() ? "zh-CN" : asked;
}

std::string translated(const std::string& locale, std::string_view key) {
    for (const Translation& entry : kTranslations) {
        if (entry.key != key) continue;
        // The language files are named exactly so: "en-us" finds none.
        if (locale == "en-US") return std::string(entry.enUS);
        if (locale == "ru-RU") return std::string(entry.ruRU);
        if (locale == "zh-TW") return std::string(entry.zhTW);
        return std::string(entry.zhCN);
    }
    throw std::logic_error("no translation of \"" + std::string(key) + "\"");
}

}  // namespace lumox::standin
