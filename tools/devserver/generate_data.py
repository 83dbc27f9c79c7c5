#!/usr/bin/env python3
"""Writes the test server's sample data (tools/devserver/data/*.json).

The output is deterministic; run it again after changing the texts:
    python3 tools/devserver/generate_data.py
Addresses of the server itself are written with the placeholder {BASE}, which the
server replaces by its own base address when it answers.
"""
import json
import os
import random
from datetime import datetime, timedelta

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "data")
rnd = random.Random(20261227)

MONTHS = ["янв", "фев", "мар", "апр", "мая", "июн", "июл", "авг", "сен", "окт", "ноя", "дек"]

USERS = [
    # Test accounts: the passwords are fixtures of the test server only.
    dict(uid="1001", login="ivan_petrov", email="ivan.petrov@example.ru", password="ivanov-2026",
         token="c7f3a9e1b2d4", type="customer", dname="Иван Петров", regdate="12.03.2015",
         **{"from": "Новосибирск"}, about="Люблю гаджеты и длинные обзоры.", pmodel="Lumia 950 XL",
         birth="14.07.1990", tnum="12", rnum="87"),
    dict(uid="1002", login="moder_olga", email="olga.m@example.ru", password="Страж#2026",
         token="9b1e77d0aa5f", type="moderator", dname="Ольга Смирнова", regdate="01.09.2012",
         **{"from": "Москва"}, about="Модератор раздела новостей.", pmodel="Lumia 930",
         birth="", tnum="40", rnum="512"),
    dict(uid="1003", login="sergey_k", email="sergey.k@example.ru", password="sergey-pass",
         token="4d2c8e6f1a0b", type="customer", dname="Сергей Кузнецов", regdate="23.11.2016",
         **{"from": ""}, about="", pmodel="Lumia 640", birth="02.02.1985"),
    dict(uid="1004", login="anna_v", email="anna.v@example.ru", password="anna-pass",
         token="e5a1f9c3d7b2", type="customer", dname="Анна Волкова", regdate="05.05.2017",
         **{"from": "Казань"}, about="Фотографирую на телефон.", pmodel="Lumia 1020", birth="30.12.1992"),
    dict(uid="1005", login="dmitry_s", email="dmitry.s@example.ru", password="dmitry-pass",
         token="a8b6c4d2e0f1", type="customer", dname="Дмитрий Соколов", regdate="17.08.2014",
         **{"from": "Екатеринбург"}, about="Разработчик приложений.", pmodel="Lumia 950", birth=""),
    dict(uid="1006", login="elena_m", email="elena.m@example.ru", password="elena-pass",
         token="0f1e2d3c4b5a", type="customer", dname="Елена Морозова", regdate="09.01.2018",
         **{"from": "Санкт-Петербург"}, about="", pmodel="Lumia 735", birth="11.11.1988"),
    dict(uid="1007", login="alexey_n", email="alexey.n@example.ru", password="alexey-pass",
         token="5a4b3c2d1e0f", type="customer", dname="Алексей Новиков", regdate="28.02.2013",
         **{"from": "Самара"}, about="Слежу за новостями платформы с первого дня.", pmodel="Lumia 1520",
         birth="03.04.1979"),
]
for u in USERS:
    u.setdefault("tnum", "0")
    u.setdefault("rnum", "3")
    u["avatar"] = "{BASE}/images/avatars/%s.png" % u["uid"]

CATEGORIES = [
    {"id": "1", "name": "Новости"},
    {"id": "2", "name": "Обзоры"},
    {"id": "3", "name": "Приложения"},
    {"id": "4", "name": "Игры"},
    {"id": "5", "name": "Смартфоны"},
    {"id": "6", "name": "Советы"},
]
CAT_NAME = {c["id"]: c["name"] for c in CATEGORIES}

PHONES = ["Lumia 520", "Lumia 535", "Lumia 640", "Lumia 640 XL", "Lumia 735", "Lumia 830", "Lumia 930",
          "Lumia 950", "Lumia 950 XL", "Lumia 1020", "Lumia 1520", "HP Elite x3", "Alcatel Idol 4S",
          "Другой"]

TOPICS = [
    ("Вышло накопительное обновление системы", "обновление", ["1"]),
    ("Обзор флагманского смартфона: камера, экран и автономность", "обзор-флагмана", ["2", "5"]),
    ("Новая версия почтового клиента получила тёмную тему", "почта-тёмная-тема", ["3"]),
    ("Пять игр для долгой дороги", "игры-в-дорогу", ["4"]),
    ("Как освободить место в памяти телефона", "освободить-память", ["6"]),
    ("Производитель показал бюджетную модель с большой батареей", "бюджетная-модель", ["1", "5"]),
    ("Сравнение карт: офлайн-навигация в трёх приложениях", "сравнение-карт", ["2", "3"]),
    ("Разработчики рассказали о планах на следующий год", "планы-разработчиков", ["1"]),
    ("Советы по съёмке ночью", "ночная-съёмка", ["6", "5"]),
    ("Мессенджер обновился: реакции и ответы в ветках", "мессенджер-реакции", ["3"]),
    ("Стратегия в реальном времени добралась до мобильных", "стратегия-мобильная", ["4"]),
    ("Итоги недели: главное за семь дней", "итоги-недели", ["1"]),
    ("Долгосрочный тест: полгода с планшетом", "полгода-с-планшетом", ["2"]),
    ("Как настроить уведомления и не пропустить важное", "настройка-уведомлений", ["6"]),
    ("Утечка: характеристики будущего устройства", "утечка-характеристик", ["1", "5"]),
]

PARAS = [
    "Компания выпустила обновление, которое исправляет ошибки синхронизации и ускоряет запуск приложений. По словам разработчиков, время открытия стартового экрана сократилось почти на треть.",
    "На практике разница заметна сразу: список писем прокручивается плавнее, а переключение между программами больше не вызывает задержек даже на устройствах с одним гигабайтом памяти.",
    "Мы провели с устройством две недели и готовы поделиться впечатлениями. Корпус собран аккуратно, кнопки не люфтят, а экран остаётся читаемым даже на ярком солнце.",
    "Автономность порадовала: при умеренной нагрузке телефон спокойно доживает до вечера второго дня, а быстрая зарядка наполняет батарею наполовину за сорок минут.",
    "Камера уверенно справляется днём, ночью же заметны шумы, хотя ночной режим вытягивает детали в тенях лучше, чем прошлое поколение.",
    "Обновление распространяется постепенно, поэтому не все пользователи получат его в первый же день. Проверить наличие можно в разделе «Параметры» → «Обновление и безопасность».",
    "Отдельно стоит отметить работу над ошибками: исправлена проблема с пропадающими уведомлениями и зависанием клавиатуры в некоторых приложениях.",
    "Разработчики пообещали, что следующая версия получит поддержку новых форматов изображений и улучшенное распознавание текста на фотографиях.",
    "Цена в рознице пока не объявлена, но по неофициальным данным она составит около 15&nbsp;000 рублей, что делает модель одной из самых доступных в своём классе.",
    "Пользователи форума уже успели оценить нововведения &mdash; большинство отзывов положительные, хотя некоторые жалуются на изменившееся расположение кнопок.",
    "Если вы пользуетесь устройством давно, рекомендуем перед установкой сделать резервную копию: процедура занимает пару минут и избавляет от неприятных сюрпризов.",
    "Приложение бесплатно, реклама отключается разовой покупкой. Размер установочного пакета &mdash; около 40&nbsp;МБ.",
]

QUOTES = [
    "[bq]Мы хотели сделать систему быстрее на старых устройствах, и, судя по первым отзывам, это удалось, &mdash; отметил руководитель проекта.",
    "[bq]Главное в этом обновлении &mdash; стабильность. Новых функций немного, зато старые работают так, как должны.",
    "[bq]Я пользуюсь им каждый день и пока не нашёл ни одной серьёзной ошибки.",
]

EXTERNAL = [
    ("https://example.org/news/2026/update", "официальном блоге"),
    ("https://www.example.com/reviews/phone", "обзоре коллег"),
    ("http://example.net/forum/thread/42", "на стороннем форуме"),
]


def esc(s):
    return s.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def photo_att(kind, seed, w, h, ext="jpg"):
    """An attachment with all variants of a generated picture (each a real picture of that size)."""
    def url(ww, hh):
        return "{BASE}/images/%s-%d-%dx%d.%s" % (kind, seed, ww, hh, ext)
    def scaled(maxw):
        if w <= maxw:
            return w, h
        return maxw, max(1, round(h * maxw / w))
    tw, th = scaled(150)
    mw, mh = scaled(480)
    lw, lh = scaled(800)
    xw, xh = scaled(1280)
    return {"url": url(w, h), "width": w, "height": h,
            "turl": url(tw, th), "twidth": tw, "theight": th,
            "murl": url(mw, mh), "mwidth": mw, "mheight": mh,
            "lurl": url(lw, lh), "lwidth": lw, "lheight": lh,
            "xlurl": url(xw, xh), "xlwidth": xw, "xlheight": xh}


def plain_att(url, w, h):
    return {"url": url, "width": w, "height": h, "turl": "", "twidth": 0, "theight": 0,
            "murl": "", "mwidth": 0, "mheight": 0, "lurl": "", "lwidth": 0, "lheight": 0,
            "xlurl": "", "xlwidth": 0, "xlheight": 0}


VIDEO_IDS = ["Xq3bT9kLm2A", "Pz7cR1vWq8E", "Lm0nB4xYt6U"]

BASE_TIME = datetime(2026, 12, 27, 9, 0)
articles = []
N_ARTICLES = 48
for i in range(N_ARTICLES):
    pid = str(5200 - i * 7)
    topic = TOPICS[i % len(TOPICS)]
    round_no = i // len(TOPICS)
    title = topic[0] if round_no == 0 else "%s (часть %d)" % (topic[0], round_no + 1)
    ts = BASE_TIME - timedelta(hours=i * 9 + rnd.randint(0, 5), minutes=rnd.randint(0, 59))
    slug = "%04d/%02d/%s-%s" % (ts.year, ts.month, topic[1], pid)
    author = USERS[[1, 4, 6, 0][i % 4]]
    atts = []
    body = []
    body.append("<p>%s</p>" % rnd.choice(PARAS))
    main = photo_att("photo", i, 1600 if i % 3 == 0 else 1200, 1000 if i % 3 == 0 else 800)
    atts.append(main)
    body.append('<p><img class="aligncenter" src="%s" alt="" width="%d" height="%d" /></p>'
                % (main["url"], main["width"], main["height"]))
    body.append("<h2>%s</h2>" % rnd.choice(["Что нового", "Первые впечатления", "Подробности", "Итоги"]))
    body.append("<p>%s %s</p>" % (rnd.choice(PARAS), rnd.choice(PARAS)))
    if i % 2 == 0:
        body.append("<ul><li>Быстрее запуск приложений</li><li>Новые настройки:<ul>"
                    "<li>тёмная тема</li><li>крупный шрифт<ol><li>в меню</li><li>в письмах</li></ol></li>"
                    "</ul></li><li>Исправления ошибок</li></ul>")
    if i % 3 == 1:
        body.append("<table><tbody><tr><th>Параметр</th><th>Значение</th></tr>"
                    "<tr><td>Экран</td><td>5,7&quot;, 2560&times;1440</td></tr>"
                    "<tr><td>Память</td><td>3 ГБ / 32 ГБ</td></tr>"
                    "<tr><td colspan=\"2\"><strong>Батарея:</strong> 3340 мА·ч</td></tr></tbody></table>")
    if i % 4 == 2:
        body.append("<p>%s</p>" % rnd.choice(QUOTES))
    if i % 5 == 0:
        vid = VIDEO_IDS[(i // 5) % len(VIDEO_IDS)]
        vurl = "{BASE}/images/youtube/vi/%s/hqdefault.jpg" % vid
        atts.append(plain_att(vurl, 480, 360))
        body.append('<p><img src="%s" alt="" width="480" height="360" /></p>' % vurl)
    if i == 7:
        # A video whose preview the server could not fetch: the article carries the placeholder.
        body.append('<p><img src="{BASE}/images/youtube/vi/Zz9yX8wV7uT/hqdefault.jpg" /></p>')
        atts.append(plain_att("{BASE}/images/videounavailable.jpg", 480, 360))
    if i == 3:
        gif = plain_att("{BASE}/images/anim.gif", 200, 120)
        atts.append(gif)
        body.append('<p><img src="{BASE}/images/anim.gif" width="200" height="120" /></p>')
    if i == 5:
        ex = plain_att("{BASE}/images/exif-6.jpg", 600, 400)
        atts.append(ex)
        body.append('<p><img src="{BASE}/images/exif-6.jpg" /></p>')
    if i == 1:
        big = photo_att("big", 1, 3000, 2000)
        atts.append(big)
        body.append('<p><img src="%s" width="3000" height="2000" /></p>' % big["url"])
    ext = EXTERNAL[i % len(EXTERNAL)]
    link_parts = ['Подробнее &mdash; в <a href="%s" target="_blank">%s</a>.' % ext]
    if i > 0:
        prev = articles[-1]
        link_parts.append('Ранее мы писали: <a href="%s">%s</a>.' % (prev["permalink"], esc(prev["name"])))
    body.append("<p>%s</p>" % " ".join(link_parts))
    body.append("<p>%s</p>" % rnd.choice(PARAS))
    cats = topic[2]
    articles.append({
        "pid": pid,
        "permalink": "{BASE}/%s/" % slug,
        "name": title,
        "userid": author["uid"],
        "username": author["dname"],
        "useravatar": author["avatar"],
        "userphone": author["pmodel"],
        "description": "\n".join(body),
        "teaser": esc(rnd.choice(PARAS)[:140].rsplit(" ", 1)[0] + "…"),
        "image": main["murl"],
        "fnum": str(rnd.randint(0, 30)),
        "day": str(ts.day),
        "month": MONTHS[ts.month - 1],
        "date": "Опубликовано %s" % ts.strftime("%d.%m.%Y в %H:%M"),
        "cats": "Категории: " + ", ".join(CAT_NAME[c] for c in cats),
        "category_ids": cats,
        "time": int(ts.timestamp()),
        "attachments": atts,
    })

# The links to comments are filled in once the comments exist.
COMMENT_TEXTS = [
    "Отличная новость, давно ждал.",
    "А на старых моделях будет работать?",
    "У меня после обновления батарея садится быстрее, кто-нибудь заметил?",
    "Спасибо за подробный обзор!",
    "Не согласен с выводами: камера явно слабее конкурентов.",
    "Поставил вчера вечером, полёт нормальный.",
    "Цена кусается, но за такие характеристики &mdash; нормально.",
    "Подскажите, где скачать?",
    "Жаль, что тёмную тему не сделали раньше.",
    "Проверил на своём &mdash; всё работает &lt;3",
    "Ответ выше правильный, у меня так же.",
    "Наконец-то исправили клавиатуру!",
]

comments = []
next_cid = [90000]


def new_comment(pid, uid, parent, ts, text=None, atts=None, rating=None, read=True):
    next_cid[0] += 1
    c = {
        "cid": str(next_cid[0]),
        "pid": pid,
        "uid": uid,
        "cparent": parent,
        "ccontent": "<p>%s</p>" % (text or rnd.choice(COMMENT_TEXTS)),
        "cdate": ts.strftime("%d.%m.%Y в %H:%M"),
        "time": int(ts.timestamp()),
        "crating": rating if rating is not None else rnd.randint(-3, 12),
        "voters": [],
        "creported": 0,
        "device": rnd.choice(["Mobile", "Desktop", "Tablet"]),
        "attachments": atts or [],
        "read": read,
    }
    comments.append(c)
    return c


OTHERS = ["1003", "1004", "1005", "1006", "1007", "1002"]
for ai, a in enumerate(articles):
    t0 = datetime.fromtimestamp(a["time"]) + timedelta(minutes=10)
    n_top = [6, 3, 2, 4, 1, 0, 5, 2][ai % 8]
    for k in range(n_top):
        t = t0 + timedelta(minutes=k * 13)
        uid = "1001" if (ai + k) % 3 == 0 else OTHERS[(ai + k) % len(OTHERS)]
        atts = []
        if (ai + k) % 7 == 0:
            atts = [photo_att("cphoto", ai * 10 + k, 1024, 768), photo_att("cphoto", ai * 10 + k + 1, 768, 1024)]
        top = new_comment(a["pid"], uid, "0", t, atts=atts)
        if (ai + k) % 2 == 0:
            r = new_comment(a["pid"], OTHERS[(ai + k + 1) % len(OTHERS)], top["cid"], t + timedelta(minutes=3),
                            read=(ai + k) % 4 != 0)
            if k % 2 == 0:
                new_comment(a["pid"], top["uid"] if top["uid"] != r["uid"] else "1001", r["cid"],
                            t + timedelta(minutes=5))

# One very deep discussion: 26 levels in the first article, the customer and another user in turns.
deep_parent = "0"
t = datetime.fromtimestamp(articles[0]["time"]) + timedelta(hours=2)
for level in range(26):
    uid = "1001" if level % 2 == 0 else "1005"
    text = "Уровень %d: %s" % (level, rnd.choice(COMMENT_TEXTS))
    atts = [photo_att("cphoto", 500 + level, 800, 600)] if level in (3, 19, 21) else []
    c = new_comment(articles[0]["pid"], uid, deep_parent, t + timedelta(minutes=level * 2), text=text,
                    atts=atts, read=level < 14)
    deep_parent = c["cid"]

# Many replies to the customer's comments in the second article (read and unread).
base = new_comment(articles[1]["pid"], "1001", "0", datetime.fromtimestamp(articles[1]["time"]) + timedelta(hours=1),
                   text="Кто уже пробовал новую прошивку? Делитесь впечатлениями.", rating=25)
for k in range(40):
    new_comment(articles[1]["pid"], OTHERS[k % len(OTHERS)], base["cid"],
                datetime.fromtimestamp(articles[1]["time"]) + timedelta(hours=1, minutes=2 + k),
                text="Ответ №%d: %s" % (k + 1, rnd.choice(COMMENT_TEXTS)), read=k % 3 == 0)

# A comment whose text links to another comment and to an article of the site.
target = comments[5]
new_comment(articles[2]["pid"], "1004", "0", datetime.fromtimestamp(articles[2]["time"]) + timedelta(hours=3),
            text='Об этом уже говорили: <a href="{BASE}/?comment=%s">комментарий</a>, а подробности в статье '
                 '<a href="%s">%s</a>. Видео: <a href="https://www.youtube.com/watch?v=%s">смотреть</a>'
                 % (target["cid"], articles[4]["permalink"], esc(articles[4]["name"]), VIDEO_IDS[0]))

# Votes: a few comments already voted by the customer.
for c in comments[3:60:4]:
    if c["uid"] != "1001":
        c["voters"].append("1001")

# Some articles link to comments of the site, in both address forms the site uses.
for ai in (3, 11, 26):
    c = comments[ai * 2]
    a = articles[ai]
    a["description"] += ('\n<p>Читатели спорят: <a href="{BASE}/?comment=%s">мнение из комментариев</a> '
                         'и <a href="%s#comment-%s">ответ на него</a>.</p>'
                         % (c["cid"], next(x["permalink"] for x in articles if x["pid"] == c["pid"]), c["cid"]))

favorites = {"1001": [articles[i]["pid"] for i in (0, 2, 5, 9, 14, 21, 30)], "1002": [articles[3]["pid"]]}
forum_favorites = {"1001": ["301", "302"]}
forum_excludes = {"1001": ["77"]}

os.makedirs(OUT, exist_ok=True)


def dump(name, obj):
    with open(os.path.join(OUT, name), "w", encoding="utf-8") as f:
        json.dump(obj, f, ensure_ascii=False, indent=1)
        f.write("\n")


dump("users.json", USERS)
dump("categories.json", CATEGORIES)
dump("phones.json", PHONES)
dump("articles.json", articles)
dump("comments.json", comments)
dump("favorites.json", {"main": favorites, "forum": forum_favorites, "exclude": forum_excludes})
print("articles:", len(articles), "comments:", len(comments))
