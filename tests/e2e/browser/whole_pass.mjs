// A whole pass in Debian's chromium, headless, by the page's accessible
// names only: join, tick, move, the overview, the keyboard, a help call, a
// reload, the hand-in with its warning and confirmation. Prints one JSON line.
//   node whole_pass.mjs URL CODE NAME phone|desktop USER_DATA_DIR
import puppeteer from 'puppeteer-core';
import { execFileSync } from 'node:child_process';

const [url, code, name, size, userDataDir] = process.argv.slice(2);
const chromium = execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
const args = ['--disable-gpu', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', '--lang=fr-FR'];
if (process.getuid && process.getuid() === 0) {
  args.push('--no-sandbox'); // chromium's sandbox refuses to run as root
}
const viewport = size === 'phone'
  ? { width: 320, height: 640, isMobile: true, hasTouch: true, deviceScaleFactor: 2 }
  : { width: 1280, height: 800 };

function check(condition, what) {
  if (!condition) {
    throw new Error('échec : ' + what);
  }
}

const browser = await puppeteer.launch({ executablePath: chromium, headless: true, args, userDataDir,
  defaultViewport: viewport, timeout: 60000 });
const steps = [];
try {
  const page = await browser.newPage();
  page.setDefaultTimeout(20000);
  const problems = [];
  page.on('dialog', async (d) => { problems.push('une boîte : ' + d.message()); await d.dismiss(); });
  page.on('pageerror', (e) => problems.push('erreur de la page : ' + e.message));
  // Chrome reports an answer's 204 as aborted although it arrived whole.
  page.on('requestfailed', (r) => {
    if (r.response()?.status() !== 204) {
      problems.push('demande échouée : ' + r.url() + ' (' + r.failure()?.errorText + ')');
    }
  });
  page.on('request', (r) => {
    if (!r.url().startsWith(url)) problems.push('demande hors de la séance : ' + r.url());
  });
  const aria = (label) => page.locator('::-p-aria(' + label + ')');
  const text = (id) => page.$eval('#' + id, (e) => e.textContent);
  const waitText = (id, expected) => page.waitForFunction(
    (i, t) => document.getElementById(i).textContent === t, {}, id, expected);

  await page.goto(url, { waitUntil: 'networkidle0' });
  check(await page.$eval('html', (e) => e.lang) === 'fr', 'la page est en français');
  await aria('Code de la séance').fill('000000');
  await aria('Nom et prénom').fill(name);
  await aria('Commencer le test').click();
  await page.waitForFunction(() => document.getElementById('erreur-accueil').textContent !== '');
  check((await text('erreur-accueil')).includes('ne correspond pas'), 'un mauvais code est dit');
  await aria('Code de la séance').fill(code);
  await aria('Commencer le test').click();
  await waitText('numero', 'Question 1 sur 3');
  steps.push('rejoint');

  // Question 1: "Paris", by a click on its box.
  check(await text('texte') === 'Quelle est la capitale de la France ?', 'le texte de la question 1');
  await aria('Proposition 2 : Paris').click();
  // A reload keeps the pass: the cookie and the page's key go on.
  await page.waitForNetworkIdle();
  await page.reload({ waitUntil: 'networkidle0' });
  await waitText('numero', 'Question 1 sur 3');
  check(await page.$eval('::-p-aria(Proposition 2 : Paris)', (e) => e.checked), 'la case reste cochée');
  steps.push('rechargée');
  await aria('Question suivante').click();

  // Question 2: the empty slot is not shown; "la Seine" is K = 3, from the keyboard.
  await waitText('numero', 'Question 2 sur 3');
  const labels = await page.$$eval('#propositions input', (l) => l.map((e) => e.getAttribute('aria-label')));
  check(JSON.stringify(labels) === JSON.stringify(['Proposition 1 : la Loire',
    'Proposition 2 : le Rhône', 'Proposition 3 : la Seine']), 'les propositions de la question 2');
  await page.focus('#propositions input');
  await page.keyboard.press('3');
  await page.keyboard.press('Space'); // the focused box: "la Loire"
  await page.waitForNetworkIdle();
  await page.keyboard.press('PageDown');

  // Question 3: texts from the file are text, never markup.
  await waitText('numero', 'Question 3 sur 3');
  check(await text('texte') === '<script>alert(1)</script> & « guillemets » ?', 'le texte reste du texte');
  check(await page.$('#texte script') === null, 'aucun élément fait du texte');
  check(await page.$eval('#suivante', (e) => e.disabled), 'pas de question après la dernière');
  await aria('Appeler le professeur à l\'aide').click();
  await page.waitForFunction(() => document.getElementById('appels').textContent.startsWith("Appels à l'aide : 1."));
  steps.push('aide');

  // The overview leads back; question 3 has no tick: the hand-in warns of it.
  await aria('Question 1, répondue').click();
  await waitText('numero', 'Question 1 sur 3');
  await aria('Terminer et remettre le test').click();
  await page.waitForSelector('dialog[open]');
  check(await text('confirmation-texte') === 'Veux-tu vraiment remettre ton test ?', 'la question de la remise');
  check(await text('confirmation-attention') === "Attention : la question 3 n'a aucune case cochée.",
    'l\'avertissement de la remise');
  await page.locator('dialog ::-p-aria(Non)').click();
  check(await page.$('dialog[open]') === null, 'Non laisse le test ouvert');
  await aria('Question 3, sans réponse').click();
  await waitText('numero', 'Question 3 sur 3');
  await aria('Proposition 2 : non').click();
  await aria('Terminer et remettre le test').click();
  await page.waitForSelector('dialog[open]');
  check(await text('confirmation-attention') === '', 'plus d\'avertissement');
  await page.locator('dialog ::-p-aria(Oui)').click();
  await page.waitForFunction(() => !document.getElementById('remis').hidden);
  const file = (await text('fichier')).replace(/^Tes réponses sont dans le fichier (.*)\.$/, '$1');
  steps.push('remis');

  const width = await page.evaluate(() => document.documentElement.scrollWidth);
  check(width <= viewport.width, 'la page tient en largeur (' + width + ' px)');
  check(problems.length === 0, problems.join(' ; '));
  console.log(JSON.stringify({ file, steps, width }));
} finally {
  await browser.close();
}
