// The pupil's page: joins the session, then shows one question at a time.
// Every text from the questionnaire is set with textContent, never as markup.
'use strict';

(function () {
  const $ = (id) => document.getElementById(id);
  const state = {
    csrf: sessionStorage.getItem('taloxe-csrf') || '',
    questions: Number(sessionStorage.getItem('taloxe-questions') || 0),
    current: 1,
    view: null,
    withoutTick: [],
    help: 0,
    saving: Promise.resolve(),
  };

  class CallError extends Error {
    constructor(status, message) {
      super(message);
      this.status = status;
    }
  }

  async function call(method, path, body) {
    const headers = { 'X-Talora-CSRF': state.csrf };
    const init = { method, headers, credentials: 'same-origin', cache: 'no-store' };
    if (body !== undefined) {
      headers['Content-Type'] = 'application/json';
      init.body = JSON.stringify(body);
    }
    let response;
    try {
      response = await fetch(path, init);
    } catch (e) {
      throw new CallError(0, 'La séance ne répond pas : vérifie la connexion au réseau, puis réessaie.');
    }
    if (response.status === 204) {
      return null;
    }
    let data = null;
    try {
      data = await response.json();
    } catch (e) {
      data = null;
    }
    if (!response.ok) {
      const message = data && typeof data.error === 'string' ? data.error : 'Erreur ' + response.status + '.';
      throw new CallError(response.status, message);
    }
    return data;
  }

  function show(section) {
    for (const id of ['accueil', 'question', 'remis']) {
      $(id).hidden = id !== section;
    }
  }

  function fail(error, where) {
    if (error.status === 401) {
      sessionStorage.clear();
      show('accueil');
      $('erreur-accueil').textContent = error.message;
      $('code').focus();
      return;
    }
    $(where).textContent = error.message;
  }

  function questionList(numbers) {
    if (numbers.length === 1) {
      return String(numbers[0]);
    }
    return numbers.slice(0, -1).join(', ') + ' et ' + numbers[numbers.length - 1];
  }

  function renderOverview() {
    const box = $('apercu');
    box.replaceChildren();
    for (let q = 1; q <= state.questions; ++q) {
      const answered = !state.withoutTick.includes(q);
      const b = document.createElement('button');
      b.type = 'button';
      b.textContent = answered ? q + ' ✓' : String(q);
      b.className = answered ? 'repondue' : '';
      b.setAttribute('aria-label', 'Question ' + q + ', ' + (answered ? 'répondue' : 'sans réponse') +
        (q === state.current ? ', affichée' : ''));
      if (q === state.current) {
        b.setAttribute('aria-current', 'true');
      }
      b.addEventListener('click', () => goTo(q));
      box.appendChild(b);
    }
  }

  function renderHelp() {
    $('appels').textContent = state.help === 0
      ? "Besoin d'aide ? Appuie sur « Appel à l'aide » : chaque appel est compté."
      : "Appels à l'aide : " + state.help + '. Lève la main, ton professeur arrive. Chaque appel est compté.';
  }

  function renderQuestion() {
    const v = state.view;
    $('numero').textContent = 'Question ' + v.number + ' sur ' + state.questions;
    $('texte').textContent = v.text;
    const list = $('propositions');
    list.replaceChildren();
    v.proposals.forEach((text, i) => {
      const k = i + 1;
      const li = document.createElement('li');
      const label = document.createElement('label');
      const box = document.createElement('input');
      box.type = 'checkbox';
      box.checked = v.ticked.includes(k);
      box.setAttribute('aria-label', 'Proposition ' + k + ' : ' + text);
      box.addEventListener('change', () => saveTicks());
      const span = document.createElement('span');
      span.textContent = k + '. ' + text;
      label.append(box, span);
      li.appendChild(label);
      list.appendChild(li);
    });
    $('vide').hidden = v.proposals.length !== 0;
    $('precedente').disabled = v.number <= 1;
    $('suivante').disabled = v.number >= state.questions;
    $('erreur-question').textContent = '';
    renderOverview();
    renderHelp();
  }

  function tickedNow() {
    const ticked = [];
    $('propositions').querySelectorAll('input').forEach((box, i) => {
      if (box.checked) {
        ticked.push(i + 1);
      }
    });
    return ticked;
  }

  // Each answer is sent in turn; the page waits for the last before it moves on.
  function saveTicks() {
    const number = state.view.number;
    const ticked = tickedNow();
    if (ticked.length === 0) {
      if (!state.withoutTick.includes(number)) state.withoutTick.push(number);
    } else {
      state.withoutTick = state.withoutTick.filter((q) => q !== number);
    }
    state.withoutTick.sort((a, b) => a - b);
    renderOverview();
    state.saving = state.saving
      .then(() => call('PUT', '/api/answer/' + number, { ticked }))
      .catch((e) => fail(e, 'erreur-question'));
    return state.saving;
  }

  async function goTo(number) {
    if (number < 1 || number > state.questions) {
      return;
    }
    await state.saving;
    try {
      state.view = await call('GET', '/api/question/' + number);
      state.current = number;
      renderQuestion();
    } catch (e) {
      fail(e, 'erreur-question');
    }
  }

  async function refreshState() {
    const s = await call('GET', '/api/state');
    state.questions = s.questions;
    state.withoutTick = s.withoutTick;
    state.help = s.help;
    return s;
  }

  function showHandedIn(file) {
    show('remis');
    $('fichier').textContent = 'Tes réponses sont dans le fichier ' + file + '.';
  }

  async function begin() {
    const s = await refreshState();
    if (s.handedIn) {
      showHandedIn(s.file);
      return;
    }
    show('question');
    await goTo(1);
    $('propositions').querySelector('input')?.focus();
  }

  $('rejoindre').addEventListener('submit', async (event) => {
    event.preventDefault();
    $('erreur-accueil').textContent = '';
    try {
      const joined = await call('POST', '/api/join', { code: $('code').value.trim(), name: $('nom').value });
      state.csrf = joined.csrf;
      state.questions = joined.questions;
      sessionStorage.setItem('taloxe-csrf', joined.csrf);
      sessionStorage.setItem('taloxe-questions', String(joined.questions));
      await begin();
    } catch (e) {
      $('erreur-accueil').textContent = e.message;
    }
  });

  $('precedente').addEventListener('click', () => goTo(state.current - 1));
  $('suivante').addEventListener('click', () => goTo(state.current + 1));
  $('aide').addEventListener('click', async () => {
    await state.saving;
    try {
      state.help = (await call('POST', '/api/help')).help;
      renderHelp();
    } catch (e) {
      fail(e, 'erreur-question');
    }
  });

  $('terminer').addEventListener('click', async () => {
    await state.saving;
    try {
      await refreshState();
    } catch (e) {
      fail(e, 'erreur-question');
      return;
    }
    $('confirmation-texte').textContent = 'Veux-tu vraiment remettre ton test ?';
    const empty = state.withoutTick;
    $('confirmation-attention').textContent = empty.length === 0 ? ''
      : empty.length === 1 ? 'Attention : la question ' + empty[0] + " n'a aucune case cochée."
        : 'Attention : les questions ' + questionList(empty) + " n'ont aucune case cochée.";
    $('confirmation').showModal();
    $('non').focus();
  });
  $('non').addEventListener('click', () => $('confirmation').close());
  $('oui').addEventListener('click', async () => {
    $('confirmation').close();
    try {
      const result = await call('POST', '/api/hand-in');
      showHandedIn(result.file);
    } catch (e) {
      fail(e, 'erreur-question');
    }
  });

  // Keys as in TALOXE's window: 1 to 8 tick, arrows and Page Up/Down move.
  document.addEventListener('keydown', (event) => {
    if ($('question').hidden || $('confirmation').open || event.altKey || event.ctrlKey || event.metaKey) {
      return;
    }
    const boxes = $('propositions').querySelectorAll('input');
    if (event.key >= '1' && event.key <= '8' && Number(event.key) <= boxes.length) {
      const box = boxes[Number(event.key) - 1];
      box.checked = !box.checked;
      saveTicks();
      event.preventDefault();
    } else if (event.key === 'PageDown' || (event.key === 'ArrowRight' && event.target.type !== 'text')) {
      goTo(state.current + 1);
      event.preventDefault();
    } else if (event.key === 'PageUp' || (event.key === 'ArrowLeft' && event.target.type !== 'text')) {
      goTo(state.current - 1);
      event.preventDefault();
    }
  });

  // A pass already joined in this tab goes on after a reload; the teacher
  // sees the pupil as connected while the page is open.
  if (state.csrf) {
    begin().catch((e) => fail(e, 'erreur-accueil'));
  }
  setInterval(() => {
    if (!$('question').hidden) {
      call('GET', '/api/state').catch((e) => fail(e, 'erreur-question'));
    }
  }, 15000);
})();
