import { createRoot } from 'react-dom/client';
import { createClient } from './api/client';
import { App } from './App';
import { selectTransport } from './bridge';
import './styles.css';

const client = createClient(selectTransport());
createRoot(document.getElementById('root')!).render(<App client={client} />);
