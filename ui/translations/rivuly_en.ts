<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ru">
<context>
    <name>rivuly::Form1</name>
    <message>
        <source>Верхняя стенка</source>
        <translation>Top wall</translation>
    </message>
    <message>
        <source>Верхняя стенка. Нажата: юркуны отскакивают от неё обратно. Отжата: проходят насквозь и появляются у нижнего края.</source>
        <translation>Top wall. Pressed in: swimmers bounce back off it. Raised: they pass through and come in at the bottom edge.</translation>
    </message>
    <message>
        <source>Правая стенка</source>
        <translation>Right wall</translation>
    </message>
    <message>
        <source>Правая стенка. Нажата: юркуны отскакивают от неё обратно. Отжата: проходят насквозь и появляются у левого края.</source>
        <translation>Right wall. Pressed in: swimmers bounce back off it. Raised: they pass through and come in at the left edge.</translation>
    </message>
    <message>
        <source>Нижняя стенка</source>
        <translation>Bottom wall</translation>
    </message>
    <message>
        <source>Нижняя стенка. Нажата: юркуны отскакивают от неё обратно. Отжата: проходят насквозь и появляются у верхнего края.</source>
        <translation>Bottom wall. Pressed in: swimmers bounce back off it. Raised: they pass through and come in at the top edge.</translation>
    </message>
    <message>
        <source>Левая стенка</source>
        <translation>Left wall</translation>
    </message>
    <message>
        <source>Левая стенка. Нажата: юркуны отскакивают от неё обратно. Отжата: проходят насквозь и появляются у правого края.</source>
        <translation>Left wall. Pressed in: swimmers bounce back off it. Raised: they pass through and come in at the right edge.</translation>
    </message>
    <message>
        <source>Число юркунов, от 2 до 32767. Применяется кнопкой «Заново».</source>
        <translation>Number of swimmers, from 2 to 32767. Applied by the “Заново” (restart) button.</translation>
    </message>
    <message>
        <source>Разброс: случайная добавка к скорости каждого юркуна, десятая часть числа. Применяется сразу.</source>
        <translation>Jitter: a random addition to every swimmer&apos;s velocity, a tenth of this number. Applied at once.</translation>
    </message>
    <message>
        <source>Поле с роем юркунов</source>
        <translation>Water with the swarm of swimmers</translation>
    </message>
    <message>
        <source>Рой юркунов. Зажмите кнопку мыши и ведите указатель: первый юркун пойдёт за ним и потянет за собой ближайших.</source>
        <translation>The swarm. Hold a mouse button and move the pointer: the first swimmer follows it and pulls the nearest along.</translation>
    </message>
    <message>
        <source>Заново</source>
        <translation>Restart</translation>
    </message>
    <message>
        <source>Создать рой заново: число юркунов берётся из поля «Кол-во».</source>
        <translation>Make a fresh swarm: the number of swimmers comes from the “Кол-во” (count) field.</translation>
    </message>
    <message>
        <source>Кол-во</source>
        <translation>Count</translation>
    </message>
    <message>
        <source>Число юркунов для кнопки «Заново»</source>
        <translation>Number of swimmers for the “Заново” (restart) button</translation>
    </message>
    <message>
        <source>Количество юркунов</source>
        <translation>Number of swimmers</translation>
    </message>
    <message>
        <source>Rnd</source>
        <translation>Jitter</translation>
    </message>
    <message>
        <source>Разброс скорости юркунов</source>
        <translation>Jitter of the swimmers&apos; velocities</translation>
    </message>
    <message>
        <source>Разброс скорости</source>
        <translation>Velocity jitter</translation>
    </message>
    <message>
        <source>Застопорить первого юркуна</source>
        <translation>Pin the first swimmer</translation>
    </message>
    <message>
        <source>Нажата: первый юркун стоит на своём месте. Отжата: он плавает вместе со всеми.</source>
        <translation>Pressed in: the first swimmer stays on its home point. Raised: it swims with the others.</translation>
    </message>
    <message>
        <source>Объёмный вид</source>
        <translation>3D look</translation>
    </message>
    <message>
        <source>3D. Нажата: хвосты с чёрной тенью и средней линией. Отжата: плоские хвосты.</source>
        <translation>3D. Pressed in: tails with a black shadow and a centre line. Raised: flat tails.</translation>
    </message>
    <message>
        <source>БЛОК</source>
        <translation>Walls</translation>
    </message>
    <message>
        <source>Стенки поля: нажатая кнопка вокруг надписи закрывает свою сторону, отжатая пропускает насквозь.</source>
        <translation>The walls: a button around this label pressed in closes its side, a raised one lets swimmers through.</translation>
    </message>
</context>
<context>
    <name>rivuly::Refusals</name>
    <message>
        <source>%1 читается как %2, после округления %3</source>
        <translation>%1 reads as %2, which rounds to %3</translation>
    </message>
    <message>
        <source>%1 читается как %2</source>
        <translation>%1 reads as %2</translation>
    </message>
    <message>
        <source>бесконечность</source>
        <translation>infinity</translation>
    </message>
    <message>
        <source>минус бесконечность</source>
        <translation>minus infinity</translation>
    </message>
    <message>
        <source>%1: нужно от %2 до %3. Рой оставлен прежним.</source>
        <translation>%1: the count must be from %2 to %3. The swarm is left as it was.</translation>
    </message>
    <message>
        <source>%1: нужно по модулю меньше 3.4e39, чтобы десятая часть уместилась в число одинарной точности. Разброс оставлен прежним.</source>
        <translation>%1: the number must lie between -3.4e39 and 3.4e39, so that its tenth fits a single-precision number. The jitter is left as it was.</translation>
    </message>
</context>
</TS>
