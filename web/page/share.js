// share.js
