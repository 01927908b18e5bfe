# A message with a text part (quoted-printable, ISO-8859-1), an HTML part (base64, UTF-8) and two
# attachments, and a mailbox of three messages, written by Python's email and mailbox modules.
import email.header
import email.message
import mailbox
import os
from email.charset import QP, Charset
from email.mime.application import MIMEApplication
from email.mime.multipart import MIMEMultipart
from email.mime.text import MIMEText

m = MIMEMultipart('mixed')
m['From'] = 'Hedda Blom <hedda@example.org>'
m['To'] = 'Ivo Marsh <ivo@example.org>'
m['Cc'] = 'Orchard Team <team@example.org>'
m['Subject'] = email.header.Header('Ernte für die Küche', 'utf-8').encode()
m['Date'] = 'Tue, 03 Oct 2023 10:15:00 +0200'
m['Message-ID'] = '<harvest-1@example.org>'
alt = MIMEMultipart('alternative')
latin1 = Charset('iso-8859-1')
latin1.body_encoding = QP
plain = MIMEText('', 'plain')
plain.set_payload('Die Straße zum Obstgarten ist gesperrt.\nPflaumenmus kocht auf dem Herd.\n', charset=latin1)
alt.attach(plain)
alt.attach(MIMEText('<html><body><p>The <b>quince</b>&nbsp;jelly sets overnight.</p>'
                    '<script>hiddenscriptword()</script></body></html>', 'html', 'utf-8'))
m.attach(alt)
for name, subtype in [('report.docx', 'vnd.openxmlformats-officedocument.wordprocessingml.document'),
                      ('reports.zip', 'zip')]:
    part = MIMEApplication(open(name, 'rb').read(), subtype)
    part.add_header('Content-Disposition', 'attachment', filename=name)
    m.attach(part)
open('message.eml', 'wb').write(m.as_bytes())

if os.path.exists('mailbox.mbox'):
    os.remove('mailbox.mbox')
box = mailbox.mbox('mailbox.mbox')
for i, (subject, body) in enumerate([('Planting plan', 'Apple trees along the fence.'),
                                     ('From the cellar', 'From here on the cider rests.\nThe cider barrels need new hoops.'),
                                     ('Last frost', 'Damson plums ripen late in the season.')], 1):
    msg = email.message.EmailMessage()
    msg['From'] = 'hedda@example.org'
    msg['To'] = 'ivo@example.org'
    msg['Subject'] = subject
    msg['Date'] = 'Wed, 04 Oct 2023 08:0%d:00 +0200' % i
    msg.set_content(body)
    box.add(msg)
box.flush()
box.close()
